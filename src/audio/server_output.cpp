#include "audio/server_output.h"

#include <cstring>
#include <exception>

#include "audio/audio_format.h"

ServerOutput::~ServerOutput() {
  std::lock_guard<std::mutex> hold(fillMutex_);
  standIn_.reset();
}

void ServerOutput::setPaused(bool paused) {
  std::lock_guard<std::mutex> hold(fillMutex_);
  paused_ = paused;
  if (standIn_)
    standIn_->setPaused(paused);
}

/* The stand-in is made under this lock, so whichever is there is locked. */
void ServerOutput::lock() {
  fillMutex_.lock();
  if (standIn_)
    standIn_->lock();
}

void ServerOutput::unlock() {
  if (standIn_)
    standIn_->unlock();
  fillMutex_.unlock();
}

bool ServerOutput::isStandIn() {
  std::lock_guard<std::mutex> hold(fillMutex_);
  return standIn_ != nullptr;
}

void ServerOutput::fill(int16_t *frames, int count, FillTiming timing) {
  if (paused_ || standIn_)
    std::memset(frames, 0, static_cast<size_t>(count) * FRAME_BYTES);
  else
    fill_(user_, frames, count, timing);
}

void ServerOutput::lost() {
  std::lock_guard<std::mutex> hold(fillMutex_);
  if (standIn_)
    return;
  try {
    standIn_.reset(new StandInDevice(fill_, user_, bufferFrames_));
  } catch (const std::exception &) {
    return; /* no thread to be had: the clock stops where the sound did */
  }
  standIn_->setPaused(paused_);
}
