/* SDL's audio device on the driver SDL chose, at 44 100 Hz 16-bit stereo.
   SDL tells nothing of its driver's latency, so each driver's is a
   constant, measured. */
#ifndef QM_AUDIO_SDL_OUTPUT_H
#define QM_AUDIO_SDL_OUTPUT_H

#include <SDL.h>

#include <memory>

#include "audio/sound_output.h"

class SdlOutput : public SoundOutput {
public:
  /* Opens paused; null when SDL's audio or its device does not start. */
  static std::unique_ptr<SdlOutput> open(FillBuffer fill, void *user, int bufferFrames);
  ~SdlOutput() override;
  SdlOutput(const SdlOutput &) = delete;
  SdlOutput &operator=(const SdlOutput &) = delete;

  void setPaused(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }
  void lock() override { SDL_LockAudioDevice(device_); }
  void unlock() override { SDL_UnlockAudioDevice(device_); }

  /* The buffer SDL chose. */
  int bufferFrames() const { return bufferFrames_; }

private:
  SdlOutput(FillBuffer fill, void *user) : fill_(fill), user_(user) {}
  static void SDLCALL callback(void *self, Uint8 *stream, int len);

  FillBuffer fill_;
  void *user_;
  bool sdlAudioUp_ = false;
  SDL_AudioDeviceID device_ = 0;
  int bufferFrames_ = 0;
  FillTiming timing_;
};

/* The latency of SDL's driver `driver` (nullptr: the stand-in) with buffers
   of bufferFrames frames. */
int driverLatencyFrames(const char *driver, int bufferFrames);

#endif
