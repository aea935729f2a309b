/* A stream read by its user instead of a device: frames come out only when
   asked for, on the caller's thread, so the same calls give the same bytes
   however fast or slow they are made. Its spectrum is the one playback shows
   when what is heard is where the reading has got to. */
#ifndef QM_AUDIO_DECODE_STREAM_H
#define QM_AUDIO_DECODE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/history_ring.h"
#include "audio/song_decoder.h"

class DecodeStream {
public:
  /* Frames around the place read for the spectrum: half its window. */
  static constexpr size_t LEAD_FRAMES = 256;
  static constexpr size_t HISTORY_FRAMES = 8192;

  bool open(const char *path) { return decoder_.open(path); }

  /* Up to maxFrames frames from position() on; 0 at the end. */
  size_t read(int16_t *out, size_t maxFrames);
  /* To `frame` or the end; false (and nothing changed) if the file can no
     longer be read. */
  bool seek(uint64_t frame);

  /* Frames read so far: the next read starts there. */
  uint64_t position() const { return position_; }
  bool atEnd();
  int64_t length() { return decoder_.length(); }

  /* n frames of the song from frame `first`, in mono, decoding ahead as far
     as needed without moving position(). */
  void readMono(int64_t first, size_t n, float *out);

private:
  /* Decodes into pending_ until it holds `frames` frames or the song ends. */
  void decodeAhead(size_t frames);

  SongDecoder decoder_;
  /* Read on the caller's thread, nothing far ahead: the spectrum's window and
     the largest read need far less than a played stream's ring, whose
     clearing would cost more than decoding a short song. */
  HistoryRing history_{HISTORY_FRAMES};
  uint64_t validFrom_ = 0;       /* first frame kept since the last seek */
  uint64_t position_ = 0;        /* song frame of pending_'s first */
  std::vector<int16_t> pending_; /* decoded, not yet read: interleaved */
};

#endif
