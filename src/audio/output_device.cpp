#include "audio/output_device.h"

#include "audio/audio_format.h"

void SDLCALL OutputDevice::sdlCallback(void *self, Uint8 *stream, int len) {
  OutputDevice *device = static_cast<OutputDevice *>(self);
  /* SDL's buffer is its own allocation, aligned for any sample type. */
  device->fill_(device->user_, reinterpret_cast<int16_t *>(stream), len / FRAME_BYTES);
}

void OutputDevice::open(FillBuffer fill, void *user) {
  close();
  fill_ = fill;
  user_ = user;
  sdlAudioUp_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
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
      return;
    }
  }
  bufferFrames_ = BUFFER_FRAMES;
  standIn_.reset(new StandInDevice(fill, user, bufferFrames_));
}

void OutputDevice::setPaused(bool paused) {
  if (sdlDevice_ != 0)
    SDL_PauseAudioDevice(sdlDevice_, paused ? 1 : 0);
  else if (standIn_)
    standIn_->setPaused(paused);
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
  }
}
