/* The device callback's work: hand the device the stream's next frames (or
   silence when there are none yet), keep a copy for the spectrum, and tell
   the main thread how far it got. */
#ifndef QM_AUDIO_PLAYBACK_FEED_H
#define QM_AUDIO_PLAYBACK_FEED_H

#include <cstdint>

#include "audio/history_ring.h"
#include "audio/mp3_stream.h"
#include "audio/play_counters.h"

class PlaybackFeed {
public:
  /* Both only while the device is paused, which orders them with fill. */
  void attach(Mp3Stream *stream);
  void reset();

  /* The callback, on the device's thread. */
  static void fill(void *self, int16_t *frames, int count);

  /* Main thread. */
  PlaySnapshot snapshot() const { return counters_.read(); }
  const HistoryRing &history() const { return history_; }

private:
  void fillBuffer(int16_t *frames, int count);

  Mp3Stream *stream_ = nullptr;
  uint64_t delivered_ = 0; /* the callback's own count */
  bool ended_ = false;
  HistoryRing history_;
  PlayCounters counters_;
};

#endif
