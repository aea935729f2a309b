/* Which song sample each frame of a capture stands at, in integers only.
   Frame k is at music time t(k) = from + k * 1000 / fps ms. Its sample is
   the first one at or after t(k) (ceil(t(k) * 44.1)), moved back by at most
   one when that one would already read the next millisecond on the player's
   clock, so that the clock reads exactly floor(t(k)) at every frame. */
#ifndef QM_CAPTURE_FRAME_TIMING_H
#define QM_CAPTURE_FRAME_TIMING_H

#include <cstdint>

/* The player's clock at a sample: floor(bytes / 176.39999389648438). */
uint64_t clockMsAtSample(uint64_t sample);

/* The sample frame k stands at. */
uint64_t frameSample(uint32_t fromMs, int fps, uint64_t k);

/* Frames whose time is before toMs. */
uint64_t framesBeforeMs(uint32_t fromMs, int fps, uint32_t toMs);
/* Frames whose time is before the end of a song of `samples` samples. */
uint64_t framesBeforeSample(uint32_t fromMs, int fps, uint64_t samples);

/* Floor of t(k) in ms. */
uint64_t frameMs(uint32_t fromMs, int fps, uint64_t k);

#endif
