/* Quavermoth: opens the window, runs skript.lua, plays lowrider.mp3 and calls
   the script every frame until the window is closed or Escape is pressed. */
#include <SDL.h>

#include <cstdio>
#include <iostream>

#include "audio/audio_format.h"
#include "audio/bass.h"
#include "common/globals.h"
#include "common/shell.h"
#include "scene/renderer.h"
#include "script/app.h"
#include "script/register_classes.h"

static void runFrameLoop(App &app) {
  bool running = true;
  FpsLine fps;
  SDL_Event event;
  do {
    fps.update();
    /* One event a frame: a burst is worked off over as many frames. */
    if (SDL_PollEvent(&event) && isQuitRequest(event))
      running = false;
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
    if (currentRenderer) {
      BASS_ChannelGetData(musicStream, currentRenderer->fft, BASS_DATA_FFT512);
      app.callOnFrame();
      app.checkBeats();
      if (app.exitRequested()) /* os.exit: straight to the shutdown */
        return;
    }
    presentFrame();
    fps.frames++;
  } while (running);
}

int main(int, char **) {
  /* Pipes and log files see each line as it is written, and a killed player
     loses none; std::cout writes through stdout, so the order is kept. */
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  currentRenderer = nullptr;
  std::cout << "GO!";
  if (!openShell())
    return 1;
  registerClasses();
  int status;
  {
    App app; /* runs skript.lua before the music exists */
    if (!app.exitRequested()) {
      BASS_Init(-1, AUDIO_RATE, 0, nullptr, nullptr);
      musicStream = BASS_StreamCreateFile(false, "lowrider.mp3", 0, 0, 0);
      BASS_ChannelPlay(musicStream, true);
      runFrameLoop(app);
    }
    BASS_Free();
    /* Sprites release their textures while the target exists; finalisers
       may still call os.exit, so the status is read after. */
    app.closeState();
    status = app.exitStatus();
  }
  closeShell();
  return status; /* 0 unless the script called os.exit */
}
