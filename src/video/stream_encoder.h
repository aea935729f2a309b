/* One encoder feeding one stream of a container: frames in, every packet it
   gives out written to the container at once. Used from one thread. */
#ifndef QM_VIDEO_STREAM_ENCODER_H
#define QM_VIDEO_STREAM_ENCODER_H

#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVDictionary;
struct AVFrame;
struct AVPacket;
struct AVStream;
class Container;

class StreamEncoder {
public:
  StreamEncoder() = default;
  ~StreamEncoder();
  StreamEncoder(const StreamEncoder &) = delete;
  StreamEncoder &operator=(const StreamEncoder &) = delete;

  /* Step 1: the encoder by name; the caller then sets context()'s fields. */
  bool prepare(const char *encoderName);
  AVCodecContext *context() { return context_; }
  const AVCodec *codec() const { return codec_; }
  /* Step 2: opens it with options and adds its stream to container. */
  bool open(Container &container, AVDictionary **options);

  /* Encodes frame (null: drains the encoder) and writes what comes out. */
  bool encode(AVFrame *frame);
  const std::string &error() const { return error_; }
  /* Packets the container took. Where packets come out in the pictures'
     order (PNG), also the number of the picture whose packet failed. */
  int64_t packetsWritten() const { return written_; }

private:
  bool fail(const std::string &what, int code);

  const AVCodec *codec_ = nullptr;
  AVCodecContext *context_ = nullptr;
  AVStream *stream_ = nullptr;
  AVPacket *packet_ = nullptr;
  Container *container_ = nullptr;
  int64_t written_ = 0;
  std::string error_;
};

#endif
