/* The device callback's work: hand the device the stream's next frames (or
   silence when there are none yet) and tell the main thread how far in the
   song it got. */
#ifndef QM_AUDIO_PLAYBACK_FEED_H
#define QM_AUDIO_PLAYBACK_FEED_H

#include <cstdint>

#include "audio/mp3_stream.h"
#include "audio/play_counters.h"
#include "audio/sound_output.h"

class PlaybackFeed {
public:
  /* These three only while the device is paused, which orders them with fill. */
  void attach(Mp3Stream *stream);
  /* Counting anew from song frame `first`, the next to be delivered. */
  void reset(uint64_t first = 0);
  /* Moves the time of the last buffer on by `ticks`, the time spent paused,
     so the estimate of what is heard goes on from where it held. */
  void shiftTime(uint64_t ticks);

  /* The callback, on the device's thread. */
  static void fill(void *self, int16_t *frames, int count, FillTiming timing);

  /* Main thread. */
  PlaySnapshot snapshot() const { return counters_.read(); }

private:
  void fillBuffer(int16_t *frames, int count, FillTiming timing);

  Mp3Stream *stream_ = nullptr;
  uint64_t delivered_ = 0; /* the callback's own count, in song frames */
  bool ended_ = false;
  PlayCounters counters_;
};

#endif
