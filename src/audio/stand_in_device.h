/* The device used when no real one opens (no sound server, no driver): a
   thread that takes one buffer every buffer's worth of real time and drops
   it, so the stream, its clock and its spectrum go on as if heard. */
#ifndef QM_AUDIO_STAND_IN_DEVICE_H
#define QM_AUDIO_STAND_IN_DEVICE_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/sound_output.h"

class StandInDevice : public SoundOutput {
public:
  /* Starts paused. */
  StandInDevice(FillBuffer fill, void *user, int bufferFrames);
  ~StandInDevice() override;
  StandInDevice(const StandInDevice &) = delete;
  StandInDevice &operator=(const StandInDevice &) = delete;

  /* Once this returns, no fill is running (as with SDL's pause). */
  void setPaused(bool paused) override;
  /* While locked no fill runs (as with SDL's device lock). */
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }
  bool isStandIn() override { return true; }

private:
  void run();

  FillBuffer fill_;
  void *user_;
  std::vector<int16_t> buffer_;
  std::mutex mutex_; /* held around each fill, like SDL's device lock */
  std::condition_variable wake_;
  bool paused_ = true;
  bool stopping_ = false;
  std::thread thread_;
};

#endif
