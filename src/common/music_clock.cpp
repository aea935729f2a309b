#include "common/music_clock.h"

#include "audio/audio_format.h"
#include "audio/bass.h"
#include "common/globals.h"

uint32_t clockMsFromBytes(uint64_t position) {
  uint32_t p = static_cast<uint32_t>(position); /* only the low half counts */
  /* p / 176.39999... is at most 24347888, so the conversion is in range. */
  return static_cast<uint32_t>(static_cast<double>(p) / BYTES_PER_MS);
}

uint32_t clockBeatFromMs(uint32_t ms) {
  return static_cast<uint32_t>(static_cast<double>(ms) / 600.0);
}

uint32_t clockSixteenthFromMs(uint32_t ms) {
  return static_cast<uint32_t>(static_cast<double>(ms) / 150.0);
}

uint64_t clockBytesFromMs(uint32_t ms) {
  /* ms * 176.39999... = ms * 5780275 / 32768 bytes, rounded up to a whole
     frame of 4 bytes; a frame is 0.023 ms, so the clock still reads ms. */
  uint64_t frames = (static_cast<uint64_t>(ms) * 5780275 + 131071) / 131072;
  return frames * 4;
}

uint32_t musicTimeMs() {
  return clockMsFromBytes(BASS_ChannelGetPosition(musicStream, BASS_POS_BYTE));
}

uint32_t musicBeat() { return clockBeatFromMs(musicTimeMs()); }

uint32_t beat16() { return clockSixteenthFromMs(musicTimeMs()); }
