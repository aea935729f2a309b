#include "audio/output_device.h"

#include <cstring>

#include "audio/alsa_quiet.h"
#include "audio/audio_format.h"

int driverLatencyFrames(const char *driver, int bufferFrames) {
  /* PulseAudio splits the buffer SDL asks for into three quarters in the
     stream and a quarter the sink renders ahead, and SDL hands over the next
     buffer while those are queued: recorded from a null sink's monitor, the
     listener is 25/16 of a buffer behind the newest frame, not one. */
  if (driver && std::strcmp(driver, "pulseaudio") == 0)
    return bufferFrames * 25 / 16;
  return bufferFrames;
}

void SDLCALL OutputDevice::sdlCallback(void *self, Uint8 *stream, int len) {
  OutputDevice *device = static_cast<OutputDevice *>(self);
  /* SDL's buffer is its own allocation, aligned for any sample type. */
  device->fill_(device->user_, reinterpret_cast<int16_t *>(stream), len / FRAME_BYTES);
}

void OutputDevice::open(FillBuffer fill, void *user) {
  close();
  fill_ = fill;
  user_ = user;
  alsaQuietBegin();
  sdlAudioUp_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!sdlAudioUp_)
    alsaQuietEnd();
  if (sdlAudioUp_) {
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = BUFFER_FRAMES;
    want.callback = &OutputDevice::sdlCallback;
    want.userdata = this;
    /* No changes allowed: SDL converts to whatever the hardware wants. */
    sdlDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sdlDevice_ != 0) {
      bufferFrames_ = have.samples;
      latencyFrames_ = driverLatencyFrames(SDL_GetCurrentAudioDriver(), bufferFrames_);
      return;
    }
  }
  bufferFrames_ = BUFFER_FRAMES;
  latencyFrames_ = driverLatencyFrames(nullptr, bufferFrames_);
  standIn_.reset(new StandInDevice(fill, user, bufferFrames_));
}

void OutputDevice::setPaused(bool paused) {
  if (sdlDevice_ != 0)
    SDL_PauseAudioDevice(sdlDevice_, paused ? 1 : 0);
  else if (standIn_)
    standIn_->setPaused(paused);
}

void OutputDevice::lock() {
  if (sdlDevice_ != 0)
    SDL_LockAudioDevice(sdlDevice_);
  else if (standIn_)
    standIn_->lock();
}

void OutputDevice::unlock() {
  if (sdlDevice_ != 0)
    SDL_UnlockAudioDevice(sdlDevice_);
  else if (standIn_)
    standIn_->unlock();
}

void OutputDevice::close() {
  if (sdlDevice_ != 0) {
    SDL_CloseAudioDevice(sdlDevice_);
    sdlDevice_ = 0;
  }
  standIn_.reset();
  if (sdlAudioUp_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioUp_ = false;
    alsaQuietEnd();
  }
}
