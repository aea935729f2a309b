#include "audio/playback_feed.h"

#include <SDL.h>

#include <cstring>

#include "audio/audio_format.h"

void PlaybackFeed::attach(Mp3Stream *stream) {
  stream_ = stream;
  reset();
}

void PlaybackFeed::reset(uint64_t first) {
  delivered_ = first;
  ended_ = false;
  PlaySnapshot s;
  s.delivered = first;
  counters_.publish(s);
}

void PlaybackFeed::shiftTime(uint64_t ticks) {
  PlaySnapshot s = counters_.read();
  if (s.ticks == 0) /* no buffer yet: nothing to move */
    return;
  s.ticks += ticks;
  counters_.publish(s);
}

void PlaybackFeed::fill(void *self, int16_t *frames, int count, FillTiming timing) {
  static_cast<PlaybackFeed *>(self)->fillBuffer(frames, count, timing);
}

void PlaybackFeed::fillBuffer(int16_t *frames, int count, FillTiming timing) {
  uint64_t now = SDL_GetPerformanceCounter();
  size_t want = count > 0 ? static_cast<size_t>(count) : 0;
  size_t got = 0;
  bool decodedAll = false;
  if (stream_) {
    /* Asked before popping: all decoded and still short means the end. */
    decodedAll = stream_->decodedAll();
    got = stream_->ring().pop(frames, want);
  }
  /* An underrun is silence that the count does not include. */
  std::memset(frames + got * AUDIO_CHANNELS, 0, (want - got) * FRAME_BYTES);
  delivered_ += got;
  if (ended_)
    return; /* the last snapshot stands: its time is when the end went out */
  PlaySnapshot s;
  s.delivered = delivered_;
  s.ticks = now != 0 ? now : 1; /* 0 means "no callback yet" to the reader */
  /* The silence after the stream's frames is not between them and the
     listener. */
  s.latency = timing.latencyFrames - static_cast<int64_t>(want - got);
  s.advancing = timing.advancing;
  s.ended = ended_ = stream_ && decodedAll && got < want;
  counters_.publish(s);
}
