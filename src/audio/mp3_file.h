/* One MP3 file opened with libmpg123, decoding to 44 100 Hz 16-bit stereo
   whatever the file's own rate and channel count, so that every file counts
   176.4 bytes a millisecond. */
#ifndef QM_AUDIO_MP3_FILE_H
#define QM_AUDIO_MP3_FILE_H

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

class Mp3File {
public:
  Mp3File() = default;
  ~Mp3File();
  Mp3File(const Mp3File &) = delete;
  Mp3File &operator=(const Mp3File &) = delete;

  /* False when the file is missing, empty or holds no MP3 frame. */
  bool open(const char *path);

  /* Decodes up to maxFrames frames into out. Returns the frames written; 0
     means the end (or a file that stopped decoding for good). */
  size_t read(int16_t *out, size_t maxFrames);

  /* Back to the first frame; false if the file cannot seek. */
  bool rewind();

  /* Frames the whole file decodes to, from a scan of its frame headers and
     its gapless information (made once the file is open, before reading);
     -1 if it cannot be told. */
  int64_t scanFrames();

private:
  mpg123_handle_struct *handle_ = nullptr;
  bool ended_ = false;
};

#endif
