/* One output file (or file pattern) of libavformat: its muxer, its streams'
   packets in, the file closed at the end. Used from one thread. */
#ifndef QM_VIDEO_CONTAINER_H
#define QM_VIDEO_CONTAINER_H

#include <string>

struct AVFormatContext;
struct AVPacket;
struct AVDictionary;

class Container {
public:
  Container() = default;
  ~Container();
  Container(const Container &) = delete;
  Container &operator=(const Container &) = delete;

  /* The muxer named format, writing to path (taken as a plain file name). */
  bool create(const char *format, const std::string &path);
  AVFormatContext *context() { return context_; }
  /* Opens the file and writes the header, once every stream is added. */
  bool start(AVDictionary **options);
  bool write(AVPacket *packet);
  /* Writes the trailer and closes the file; false on any write error. */
  bool finish();
  const std::string &error() const { return error_; }

private:
  bool fail(const std::string &what, int code);
  void close();

  AVFormatContext *context_ = nullptr;
  std::string path_;
  bool started_ = false;
  std::string error_;
};

#endif
