/* Quavermoth: opens the window, runs skript.lua, plays lowrider.mp3 and calls
   the script every frame until the window is closed or Escape is pressed. */
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <iostream>

#include "audio/audio_format.h"
#include "audio/bass.h"
#include "common/globals.h"
#include "scene/renderer.h"
#include "script/app.h"
#include "script/register_classes.h"

/* The start-up failure report: no line end after SDL's text. */
static void fatalError(const char *message) {
  std::cout << message << "\n" << SDL_GetError();
  BASS_Free();
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
}

static bool isQuitRequest(const SDL_Event &event) {
  return event.type == SDL_QUIT ||
         (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
}

static void runFrameLoop(App &app) {
  bool running = true;
  int32_t frames = 0;
  uint32_t fpsTick = 0; /* advanced by 1000, so a stall prints catch-up lines */
  SDL_Event event;
  do {
    if (static_cast<uint32_t>(SDL_GetTicks() - fpsTick) >= 1000) {
      std::printf("FPS: %d\n", static_cast<int>(frames));
      fpsTick += 1000;
      frames = 0;
    }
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
    SDL_RenderPresent(sdlRenderer);
    frames++;
  } while (running);
}

int main(int, char **) {
  /* Pipes and log files see each line as it is written, and a killed player
     loses none; std::cout writes through stdout, so the order is kept. */
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  currentRenderer = nullptr;
  std::cout << "GO!";
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    fatalError("could not init SDL");
    return 1;
  }
  /* Unexamined on purpose: what was not made stays inert, the show goes on. */
  sdlWindow =
      SDL_CreateWindow("Quavermoth", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_SHOWN);
  sdlRenderer = SDL_CreateRenderer(sdlWindow, -1, 0);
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
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
  return status; /* 0 unless the script called os.exit */
}
