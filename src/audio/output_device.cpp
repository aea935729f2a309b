#include "audio/output_device.h"

#include <SDL.h>

#include "audio/alsa_quiet.h"
#include "audio/pipewire_output.h"
#include "audio/pulse_output.h"
#include "audio/pulse_server.h"
#include "audio/sdl_output.h"
#include "audio/stand_in_device.h"

/* The driver SDL's audio starts on, or "" when none does. SDL's audio is
   stopped again before a server's library is used on our own, so that no
   two clients of one library start and stop it under each other. */
static std::string sdlDriverChoice() {
  std::string driver;
  alsaQuietBegin();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    const char *name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  alsaQuietEnd();
  return driver;
}

void OutputDevice::open(FillBuffer fill, void *user) {
  close();
  std::string driver = sdlDriverChoice();
  bufferFrames_ = BUFFER_FRAMES;
  marginFrames_ = 0;
  /* PipeWire's PulseAudio server is PipeWire all the same, and its own time
     report is the true one (see pulseServerIsLocalPipeWire). */
  if (driver == "pipewire" || (driver == "pulseaudio" && pulseServerIsLocalPipeWire())) {
    output_ = PipeWireOutput::open(fill, user, BUFFER_FRAMES);
    name_ = "pipewire";
  }
  if (!output_ && driver == "pulseaudio") {
    output_ = PulseOutput::open(fill, user, BUFFER_FRAMES);
    name_ = driver;
  }
  if (output_)
    return;
  if (!driver.empty()) {
    std::unique_ptr<SdlOutput> sdl = SdlOutput::open(fill, user, BUFFER_FRAMES);
    if (sdl) {
      bufferFrames_ = sdl->bufferFrames();
      marginFrames_ = bufferFrames_ / 4;
      name_ = "sdl " + driver;
      output_ = std::move(sdl);
      return;
    }
  }
  bufferFrames_ = BUFFER_FRAMES;
  marginFrames_ = bufferFrames_ / 4;
  name_ = "stand-in";
  output_.reset(new StandInDevice(fill, user, bufferFrames_));
}
