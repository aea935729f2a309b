#include "audio/sdl_output.h"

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

void SDLCALL SdlOutput::callback(void *self, Uint8 *stream, int len) {
  SdlOutput *output = static_cast<SdlOutput *>(self);
  /* SDL's buffer is its own allocation, aligned for any sample type. */
  output->fill_(output->user_, reinterpret_cast<int16_t *>(stream), len / FRAME_BYTES,
                output->timing_);
}

std::unique_ptr<SdlOutput> SdlOutput::open(FillBuffer fill, void *user,
                                           int bufferFrames) {
  std::unique_ptr<SdlOutput> output(new SdlOutput(fill, user));
  alsaQuietBegin();
  output->sdlAudioUp_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!output->sdlAudioUp_)
    return nullptr; /* the destructor ends the quiet again */
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = AUDIO_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = AUDIO_CHANNELS;
  want.samples = static_cast<Uint16>(bufferFrames);
  want.callback = &SdlOutput::callback;
  want.userdata = output.get();
  /* No changes allowed: SDL converts to whatever the hardware wants. */
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (output->device_ == 0)
    return nullptr; /* the destructor quits SDL's audio again */
  output->bufferFrames_ = have.samples;
  output->timing_.latencyFrames =
      driverLatencyFrames(SDL_GetCurrentAudioDriver(), have.samples);
  return output;
}

SdlOutput::~SdlOutput() {
  if (device_ != 0)
    SDL_CloseAudioDevice(device_);
  if (sdlAudioUp_)
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  alsaQuietEnd();
}
