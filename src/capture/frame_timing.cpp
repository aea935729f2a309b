#include "capture/frame_timing.h"

/* The clock's divisor is exactly 5780275 / 32768 bytes per millisecond, so
   with 4 bytes a sample a millisecond is 5780275 / 131072 samples. */
static const uint64_t MS_NUM = 5780275, MS_DEN = 131072;

static uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

uint64_t clockMsAtSample(uint64_t sample) { return sample * MS_DEN / MS_NUM; }

uint64_t frameSample(uint32_t fromMs, int fps, uint64_t k) {
  uint64_t f = static_cast<uint64_t>(fps);
  uint64_t ticks = fromMs * f + 1000 * k; /* t(k) in 1/fps ms */
  uint64_t ms = ticks / f;
  uint64_t atOrAfter = ceilDiv(441 * ticks, 10 * f); /* 44.1 samples a ms */
  uint64_t firstOfNextMs = ceilDiv((ms + 1) * MS_NUM, MS_DEN);
  return atOrAfter < firstOfNextMs ? atOrAfter : firstOfNextMs - 1;
}

uint64_t framesBeforeMs(uint32_t fromMs, int fps, uint32_t toMs) {
  if (toMs <= fromMs)
    return 0;
  return ceilDiv(static_cast<uint64_t>(toMs - fromMs) * static_cast<uint64_t>(fps), 1000);
}

uint64_t framesBeforeSample(uint32_t fromMs, int fps, uint64_t samples) {
  /* t(k) < samples / 44.1  <=>  441000 k < fps (10 samples - 441 from) */
  uint64_t end = 10 * samples, start = 441 * static_cast<uint64_t>(fromMs);
  if (end <= start)
    return 0;
  return ceilDiv(static_cast<uint64_t>(fps) * (end - start), 441000);
}

uint64_t frameMs(uint32_t fromMs, int fps, uint64_t k) {
  return fromMs + 1000 * k / static_cast<uint64_t>(fps);
}
