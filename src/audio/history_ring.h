/* The last frames delivered to the device, kept for the spectrum. Each slot
   is an atomic so the main thread may read while the callback writes. */
#ifndef QM_AUDIO_HISTORY_RING_H
#define QM_AUDIO_HISTORY_RING_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class HistoryRing {
public:
  static const size_t CAPACITY = 16384; /* frames, a power of two */

  HistoryRing() : slots_(CAPACITY) {}

  /* Callback side: n stereo frames, stream frames first to first + n - 1. */
  void write(uint64_t first, const int16_t *frames, size_t n);

  /* Main side: n frames from stream frame `first` (may be negative), averaged
     to mono in [-1, 1). Frames before the stream, not yet delivered (at or
     after `delivered`) or already overwritten read as silence. */
  void readMono(int64_t first, size_t n, uint64_t delivered, float *out) const;

private:
  std::vector<std::atomic<uint32_t>> slots_; /* left in the low half */
};

#endif
