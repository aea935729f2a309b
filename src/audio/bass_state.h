/* The audio library's one state, shared by the files that make its calls.
   Main thread only. */
#ifndef QM_AUDIO_BASS_STATE_H
#define QM_AUDIO_BASS_STATE_H

#include <cstdint>
#include <memory>

#include "audio/bass.h"
#include "audio/decode_stream.h"
#include "audio/mp3_stream.h"
#include "audio/output_device.h"
#include "audio/play_position.h"
#include "audio/playback_feed.h"
#include "audio/spectrum.h"

enum class PlayState { STOPPED, PLAYING, PAUSED };

/* Declared so that the device goes first when destroyed: its callback uses
   the feed and, through it, the stream. */
struct AudioState {
  explicit AudioState(uint64_t ticksPerSecond) : ticksPerSecond(ticksPerSecond) {}

  uint64_t ticksPerSecond;
  bool hasDevice = false; /* false after BASS_Init(0, ...): decode streams only */

  /* The stream for the device, if any. */
  std::unique_ptr<Mp3Stream> stream;
  HSTREAM handle = 0;
  PlayState state = PlayState::STOPPED;
  /* Set by a seek, so the spectrum shows the new place before any buffer
     has gone out; cleared by a start from the beginning. */
  bool placed = false;
  uint64_t heldFrames = 0; /* the position while the device is held */
  uint64_t heldSince = 0;  /* performance counter when it was held */
  PlaybackFeed feed;
  std::unique_ptr<PlayPosition> position;

  /* The decode stream, if any. */
  std::unique_ptr<DecodeStream> decoding;
  HSTREAM decodeHandle = 0;

  Spectrum spectrum;
  float window[Spectrum::SIZE];
  OutputDevice device;
};

/* Null before BASS_Init and after BASS_Free. */
extern AudioState *audio;

inline bool isPlayStream(DWORD handle) {
  return audio && handle != 0 && handle == audio->handle;
}

inline bool isDecodeStream(DWORD handle) {
  return audio && handle != 0 && handle == audio->decodeHandle;
}

#endif
