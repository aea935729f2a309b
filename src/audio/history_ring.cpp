/*
 * Packs each stereo frame into one 32-bit atomic slot, indexed by song frame modulo the capacity,
 * and unpacks it for the spectrum or for replay. Callers pass the valid range themselves.
 * oldestReadable keeps readers a quarter of the ring clear of the writer, while oldestKept uses
 * the whole ring when no writer runs.
 */
#include "audio/history_ring.h"
#include "audio/audio_format.h"

void HistoryRing::write(uint64_t first, const int16_t *frames, size_t n) {
  for (size_t i = 0; i < n; i++) {
    uint32_t left = static_cast<uint16_t>(frames[AUDIO_CHANNELS * i]);
    uint32_t right = static_cast<uint16_t>(frames[AUDIO_CHANNELS * i + 1]);
    // The casts to uint16_t keep a negative left sample's sign bits out of the right half.
    slots_[(first + i) & mask_].store(left | right << 16, std::memory_order_relaxed);
  }
}

uint64_t HistoryRing::oldestReadable(uint64_t validFrom, uint64_t validTo) const {
  // Example: capacity 8192 gives safeFrames_ 6144, so with validTo at 10000 frames from 3856 on
  // are read, or from validFrom if that is later.
  uint64_t safe = validTo > safeFrames_ ? validTo - safeFrames_ : 0;
  return validFrom > safe ? validFrom : safe;
}

uint64_t HistoryRing::oldestKept(uint64_t validFrom, uint64_t validTo) const {
  uint64_t capacity = mask_ + 1;
  uint64_t kept = validTo > capacity ? validTo - capacity : 0;
  return validFrom > kept ? validFrom : kept;
}

/* Back to signed through arithmetic, not a narrowing conversion. */
static int16_t sampleOf(uint32_t half) {
  int value = static_cast<int>(half);
  // Example: 65535 gives -1 and 32768 gives -32768.
  return static_cast<int16_t>(value >= 32768 ? value - 65536 : value);
}

void HistoryRing::readFrames(uint64_t first, size_t n, int16_t *out) const {
  for (size_t i = 0; i < n; i++) {
    uint32_t slot = slots_[(first + i) & mask_].load(std::memory_order_relaxed);
    out[AUDIO_CHANNELS * i] = sampleOf(slot & 0xffffu);
    out[AUDIO_CHANNELS * i + 1] = sampleOf(slot >> 16);
  }
}

static float monoOf(uint32_t slot) {
  /* Back to signed through arithmetic, not a narrowing conversion. */
  int left = static_cast<int>(slot & 0xffffu);
  int right = static_cast<int>(slot >> 16);
  if (left >= 32768)
    left -= 65536;
  if (right >= 32768)
    right -= 65536;
  // The sum of two samples lies in [-65536, 65534], so dividing by 65536 gives [-1, 1).
  return static_cast<float>(left + right) * (1.0f / 65536.0f);
}

void HistoryRing::readMono(int64_t first, size_t n, uint64_t validFrom, uint64_t validTo,
                           float *out) const {
  int64_t oldest = static_cast<int64_t>(oldestReadable(validFrom, validTo));
  int64_t newest = static_cast<int64_t>(validTo);
  for (size_t i = 0; i < n; i++) {
    int64_t frame = first + static_cast<int64_t>(i);
    // Negative frames, frames older than the oldest readable and frames not yet written read as
    // silence.
    if (frame < oldest || frame >= newest) {
      out[i] = 0.0f;
      continue;
    }
    uint64_t slot = static_cast<uint64_t>(frame) & mask_;
    out[i] = monoOf(slots_[slot].load(std::memory_order_relaxed));
  }
}
