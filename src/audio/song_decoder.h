/* The song as the clock counts it: 44 100 Hz 16-bit stereo frames, read in
   order from any frame. A seek gives exactly the frames that decoding from
   the start gives, because it decodes on from where it is, or from the start
   again when the target lies behind: the decoder's own seek lands a sample
   or two off on some files. One thread at a time. */
#ifndef QM_AUDIO_SONG_DECODER_H
#define QM_AUDIO_SONG_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/mp3_file.h"

class SongDecoder {
public:
  /* False when the file is missing, empty or holds no MP3 frame. */
  bool open(const char *path);

  /* Up to maxFrames frames from position() on; 0 at the end. */
  size_t read(int16_t *out, size_t maxFrames);

  /* To `frame`, or to the end if the song is shorter. False (and nothing
     changed) when the file can no longer be opened. */
  bool seek(uint64_t frame);

  uint64_t position() const { return position_; }
  bool ended() const { return ended_; }

  /* Frames in the whole song, exact; -1 if the file cannot be scanned. Known
     for certain once the end has been read; until then the file is scanned
     once (with a handle of its own, so the decoding is not disturbed). */
  int64_t length();

  /* The same, from a scan alone. */
  static int64_t scanLength(const char *path);

private:
  std::string path_;
  std::unique_ptr<Mp3File> file_;
  uint64_t position_ = 0;
  bool ended_ = false;
  int64_t scanned_ = -2; /* -2: not yet scanned */
};

#endif
