#include "audio/frame_ring.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_format.h"

FrameRing::FrameRing(size_t capacityFrames)
    : capacity_(capacityFrames), samples_(capacityFrames * AUDIO_CHANNELS) {}

/* Copies n frames between the ring at frame index `at` and flat memory, in at
   most two pieces around the wrap. */
static void copyIn(int16_t *ring, size_t capacity, uint64_t at, const int16_t *from,
                   size_t n) {
  size_t start = static_cast<size_t>(at % capacity);
  size_t first = std::min(n, capacity - start);
  std::memcpy(ring + start * AUDIO_CHANNELS, from, first * FRAME_BYTES);
  std::memcpy(ring, from + first * AUDIO_CHANNELS, (n - first) * FRAME_BYTES);
}

static void copyOut(const int16_t *ring, size_t capacity, uint64_t at, int16_t *to,
                    size_t n) {
  size_t start = static_cast<size_t>(at % capacity);
  size_t first = std::min(n, capacity - start);
  std::memcpy(to, ring + start * AUDIO_CHANNELS, first * FRAME_BYTES);
  std::memcpy(to + first * AUDIO_CHANNELS, ring, (n - first) * FRAME_BYTES);
}

size_t FrameRing::push(const int16_t *frames, size_t count) {
  uint64_t w = written_.load(std::memory_order_relaxed);
  uint64_t r = read_.load(std::memory_order_acquire); /* its slots are free again */
  size_t n = std::min(count, capacity_ - static_cast<size_t>(w - r));
  if (n == 0)
    return 0;
  copyIn(samples_.data(), capacity_, w, frames, n);
  written_.store(w + n, std::memory_order_release);
  return n;
}

size_t FrameRing::pop(int16_t *frames, size_t count) {
  uint64_t r = read_.load(std::memory_order_relaxed);
  uint64_t w = written_.load(std::memory_order_acquire); /* its frames are complete */
  size_t n = std::min(count, static_cast<size_t>(w - r));
  if (n == 0)
    return 0;
  copyOut(samples_.data(), capacity_, r, frames, n);
  read_.store(r + n, std::memory_order_release);
  return n;
}

size_t FrameRing::size() const {
  uint64_t r = read_.load(std::memory_order_acquire);
  uint64_t w = written_.load(std::memory_order_acquire);
  /* Seen from a third thread both may move between the loads. */
  return std::min(capacity_, static_cast<size_t>(w - r));
}

void FrameRing::clear() {
  written_.store(0, std::memory_order_relaxed);
  read_.store(0, std::memory_order_relaxed);
}
