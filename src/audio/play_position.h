/* The estimate of how far the listener has got: frames delivered minus the
   latency the device gave with them (what the sound server reports, or a
   constant for the driver), moved on with the performance counter between
   callbacks, and smoothed so that callback jitter does not show. Where the
   latency is a constant it is held a margin short of the frames delivered
   while they keep coming, so a late callback does not stall it; at the end
   of the stream it reaches the last frame exactly. */
#ifndef QM_AUDIO_PLAY_POSITION_H
#define QM_AUDIO_PLAY_POSITION_H

#include <cstdint>

#include "audio/play_counters.h"

class PlayPosition {
public:
  /* ticksPerSecond: the performance counter's frequency; marginFrames: the
     room kept below the frames delivered against callback jitter. */
  PlayPosition(uint64_t ticksPerSecond, int marginFrames);

  /* Back to nothing heard since song frame `first`, for a new, restarted
     or repositioned stream. */
  void reset(uint64_t first = 0);
  /* Moves the time of the last answer on by `ticks`, the time spent paused. */
  void shiftTime(uint64_t ticks) { lastNow_ += ticks; }

  /* Song frames heard at `now`, given the newest snapshot. Never less than
     the last answer since reset, never more than the frames delivered. Used
     from one thread. */
  uint64_t heardFrames(const PlaySnapshot &snapshot, uint64_t now);

private:
  double framesPerTick_;
  double smoothingTicks_; /* time over which a deviation is worked off */
  double marginFrames_;   /* room for callback jitter below the cap */
  bool started_ = false;
  double line_ = 0;  /* the smoothed estimate, before the clamps below */
  double heard_ = 0; /* the last answer: monotonic, never past delivered */
  uint64_t lastNow_ = 0;
};

#endif
