/* A look inside the audio library for its tests and benchmarks; the player
   itself does not use it. */
#ifndef QM_AUDIO_BASS_PROBE_H
#define QM_AUDIO_BASS_PROBE_H

#include <cstdint>
#include <string>

struct BassProbe {
  uint64_t deliveredFrames = 0; /* stream frames handed to the device */
  int bufferFrames = 0;         /* one device buffer, as asked or as SDL chose */
  int64_t latencyFrames = 0;    /* the latency given with the newest buffer */
  bool standIn = false;         /* the sound goes nowhere (no device, or lost) */
  bool ended = false;           /* every frame of the stream delivered */
  std::string output;           /* which way it goes: see OutputDevice::name */
};

/* False (and *probe untouched) before BASS_Init or after BASS_Free. */
bool bassProbe(BassProbe *probe);

/* The song frame being heard now by the sound server's own word, asked for
   afresh: frames delivered minus the latency it reports. Holds while the
   stream plays on with no gap; false where no server reports it. */
bool bassServerHeard(int64_t *frames);

#endif
