#include "audio/stand_in_device.h"

#include <chrono>

#include "audio/audio_format.h"

using Clock = std::chrono::steady_clock;

/* Behind by more than this (a suspended machine, a debugger), the device
   starts its timing afresh rather than swallow the lost time in a burst. */
static const Clock::duration GIVE_UP_CATCHING_UP = std::chrono::milliseconds(200);

/* Real time of `frames` frames, exact to the nanosecond without overflow. */
static Clock::duration durationOf(int64_t frames) {
  int64_t ns =
      frames / AUDIO_RATE * 1000000000 + frames % AUDIO_RATE * 1000000000 / AUDIO_RATE;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

StandInDevice::StandInDevice(FillBuffer fill, void *user, int bufferFrames)
    : fill_(fill), user_(user),
      buffer_(static_cast<size_t>(bufferFrames) * AUDIO_CHANNELS) {
  thread_ = std::thread(&StandInDevice::run, this);
}

StandInDevice::~StandInDevice() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StandInDevice::setPaused(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = paused;
}

void StandInDevice::run() {
  const int count = static_cast<int>(buffer_.size() / AUDIO_CHANNELS);
  /* Each buffer is "heard" over the time until the next is taken. */
  FillTiming timing;
  timing.latencyFrames = count;
  Clock::time_point start = Clock::now();
  int64_t framesDone = 0; /* since start: the deadline of the next buffer */
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    Clock::time_point due = start + durationOf(framesDone);
    if (wake_.wait_until(lock, due, [this] { return stopping_; }))
      break;
    if (!paused_)
      fill_(user_, buffer_.data(), count, timing);
    framesDone += count;
    Clock::time_point now = Clock::now();
    if (now - (start + durationOf(framesDone)) > GIVE_UP_CATCHING_UP) {
      start = now;
      framesDone = 0;
    }
  }
}
