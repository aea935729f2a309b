/* The music clock: counts derived afresh from the stream's byte position. */
#ifndef QM_COMMON_MUSIC_CLOCK_H
#define QM_COMMON_MUSIC_CLOCK_H

#include <cstdint>

/* The clock's whole range: 2^32 - 1 bytes of 16-bit stereo at 44.1 kHz. */
const uint32_t CLOCK_MAX_MS = 24347888;

/* Pure conversions, so they can be checked for every position. */
uint32_t clockMsFromBytes(uint64_t position);
uint32_t clockBeatFromMs(uint32_t ms);
uint32_t clockSixteenthFromMs(uint32_t ms);
/* The first whole-frame byte position at which the clock reads ms. */
uint64_t clockBytesFromMs(uint32_t ms);

uint32_t musicTimeMs();
uint32_t musicBeat();
uint32_t beat16();

#endif
