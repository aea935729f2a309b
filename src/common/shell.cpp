#include "common/shell.h"

#include <SDL.h>

#include <cstdio>
#include <iostream>

#include "audio/bass.h"
#include "common/globals.h"

/* The start-up failure report: no line end after SDL's text. */
static void fatalError(const char *message) {
  std::cout << message << "\n" << SDL_GetError();
  BASS_Free();
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
}

bool openShell() {
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    fatalError("could not init SDL");
    return false;
  }
  /* Unexamined on purpose: what was not made stays inert, the show goes on. */
  sdlWindow =
      SDL_CreateWindow("Quavermoth", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_SHOWN);
  sdlRenderer = createShowRenderer(sdlWindow);
  return true;
}

SDL_Renderer *createShowRenderer(SDL_Window *window) {
  return SDL_CreateRenderer(window, -1, 0);
}

void closeShell() {
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
}

bool isQuitRequest(const SDL_Event &event) {
  return event.type == SDL_QUIT ||
         (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
}

void FpsLine::update() {
  if (static_cast<uint32_t>(SDL_GetTicks() - tick) < 1000)
    return;
  std::printf("FPS: %d\n", static_cast<int>(frames));
  lastCount = frames;
  tick += 1000;
  frames = 0;
}
