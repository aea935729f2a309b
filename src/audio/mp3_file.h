/* One MP3 file opened with libmpg123, decoded at its own rate: 44.1 kHz
   files straight to 16-bit stereo (the clock's own format, left as the
   decoder makes it), others to floats in their own channel count for the
   resampler. Several may read one SongFile, each at its own place. */
#ifndef QM_AUDIO_MP3_FILE_H
#define QM_AUDIO_MP3_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/song_file.h"

struct mpg123_handle_struct;

struct Mp3Format {
  long rate = 0;
  int channels = 0;    /* 1 or 2 */
  bool floats = false; /* float samples; else 16-bit (44.1 kHz stereo only) */

  size_t frameBytes() const { return static_cast<size_t>(channels) * (floats ? 4 : 2); }
};

class Mp3File {
public:
  Mp3File() = default;
  ~Mp3File();
  Mp3File(const Mp3File &) = delete;
  Mp3File &operator=(const Mp3File &) = delete;

  /* False when the file is empty or holds no MP3 frame. */
  bool open(std::shared_ptr<const SongFile> file);
  const Mp3Format &format() const { return format_; }

  /* Decodes up to maxFrames frames of format() into out. Returns the frames
     written; 0 means the end (or a file that stopped decoding for good, or
     changed its rate or channel count, which ends it there). */
  size_t read(void *out, size_t maxFrames);

  /* Frames the whole file decodes to at its own rate, from a scan of its
     frame headers and its gapless information (made once the file is open,
     before reading); -1 if it cannot be told. */
  int64_t scanFrames();
  /* Frames the file says it holds, before any scan: the count in its
     header, else an estimate from its size; -1 if it says nothing. */
  int64_t announcedFrames();

private:
  /* What libmpg123 reads through: the file, this decoder's place in it and
     a block read ahead, since its search for a frame header in damaged data
     reads one byte at a time. */
  struct Reader {
    static constexpr size_t BLOCK_BYTES = 8192;
    std::shared_ptr<const SongFile> file;
    off_t offset = 0;
    off_t blockAt = 0;
    size_t blockBytes = 0;
    unsigned char block[BLOCK_BYTES];
  };
  static ssize_t readSome(void *reader, void *buffer, size_t bytes);
  static off_t seekTo(void *reader, off_t offset, int whence);
  /* Whether the decoder's output format is still the one it opened with. */
  bool sameFormat() const;

  mpg123_handle_struct *handle_ = nullptr;
  Reader reader_;
  Mp3Format format_;
  bool ended_ = false;
};

#endif
