/* One way to the listener: SDL's device, a sound server's stream of our own,
   or the silent stand-in. Each takes the stream's frames a buffer at a time,
   on a thread of its own, and says with each buffer how far behind its
   newest frame the listener is at that moment. */
#ifndef QM_AUDIO_SOUND_OUTPUT_H
#define QM_AUDIO_SOUND_OUTPUT_H

#include <cstdint>

struct FillTiming {
  /* Frames between the newest frame of this buffer and the one heard now. */
  int64_t latencyFrames = 0;
  /* False while the output holds its sound (before a server starts playing
     the stream, in a server-side underrun): the listener is not moving on. */
  bool advancing = true;
};

/* Called for every buffer while unpaused: fills `count` frames. */
typedef void (*FillBuffer)(void *user, int16_t *frames, int count, FillTiming timing);

class SoundOutput {
public:
  virtual ~SoundOutput() = default;
  /* Once pausing returns, no fill is running and none starts until unpaused;
     the output goes on with silence. */
  virtual void setPaused(bool paused) = 0;
  /* While locked no fill runs, but the output plays on: what it was handed
     goes out, and the next fill waits. Held for microseconds only. */
  virtual void lock() = 0;
  virtual void unlock() = 0;
  /* For tests and benchmarks: where a server reports the stream's timing,
     its word now on the newest frame handed over, asked for afresh.
     `atThatMoment(user)` is called as the word is taken, with no fill running,
     so that what the fills have counted can be read beside it. */
  virtual bool timingNow(FillTiming *, void (*atThatMoment)(void *), void *user) {
    (void)atThatMoment;
    (void)user;
    return false;
  }
  /* Whether the sound goes nowhere: no device, or the server was lost. */
  virtual bool isStandIn() { return false; }
};

#endif
