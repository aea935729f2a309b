/* A look inside the audio library for its tests and benchmarks; the player
   itself does not use it. */
#ifndef QM_AUDIO_BASS_PROBE_H
#define QM_AUDIO_BASS_PROBE_H

#include <cstdint>

struct BassProbe {
  uint64_t deliveredFrames = 0; /* stream frames handed to the device */
  int bufferFrames = 0;         /* one device buffer: the latency assumed */
  bool standIn = false;         /* no real device opened */
  bool ended = false;           /* every frame of the stream delivered */
};

/* False (and *probe untouched) before BASS_Init or after BASS_Free. */
bool bassProbe(BassProbe *probe);

#endif
