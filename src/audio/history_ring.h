/* The song's frames around the one being heard, kept for the spectrum. The
   decoder writes each frame as it makes it, ahead of the device; each slot
   is an atomic so the main thread may read while the decoder writes. */
#ifndef QM_AUDIO_HISTORY_RING_H
#define QM_AUDIO_HISTORY_RING_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class HistoryRing {
public:
  /* Frames, a power of two: room for the decoder's second of lead, the
     device's buffer and the spectrum's window, with as much again to spare. */
  static const size_t CAPACITY = 131072;

  /* capacity: a power of two; smaller where nothing decodes far ahead. */
  explicit HistoryRing(size_t capacity = CAPACITY)
      : mask_(capacity - 1), safeFrames_(capacity * 3 / 4), slots_(capacity) {}

  /* Writer side: n stereo frames, song frames first to first + n - 1. */
  void write(uint64_t first, const int16_t *frames, size_t n);

  /* Reader side: n frames from song frame `first` (may be negative),
     averaged to mono in [-1, 1). Only frames from validFrom up to (not
     including) validTo have been written for the current place in the song;
     the others, and those too far behind validTo to be safe from the writer,
     read as silence. */
  void readMono(int64_t first, size_t n, uint64_t validFrom, uint64_t validTo,
                float *out) const;

  /* The oldest of those frames that may still be read. */
  uint64_t oldestReadable(uint64_t validFrom, uint64_t validTo) const;
  /* The same while no writer runs: then every slot holds its own frame. */
  uint64_t oldestKept(uint64_t validFrom, uint64_t validTo) const;

  /* The stereo frames back, first to first + n - 1, all readable. */
  void readFrames(uint64_t first, size_t n, int16_t *out) const;

private:
  size_t mask_;
  /* Only frames this far behind the newest are read: the writer may be
     writing the slots of older ones for its next frames. */
  uint64_t safeFrames_;
  std::vector<std::atomic<uint32_t>> slots_; /* left in the low half */
};

#endif
