#include "common/shell.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "audio/bass.h"
#include "common/globals.h"

/* Drivers that show nothing on any screen. SDL starts dummy and evdev only
   when asked by name; it falls back to offscreen by itself when no display
   is found, and the show would then run unseen. */
static const char *const HEADLESS_DRIVERS[] = {"offscreen", "dummy", "evdev"};

/* Offscreen GL's present neither waits nor flushes: the frames' drawing
   queues up without bound unless each frame is waited for. */
static bool waitEachFrame = false;

static bool isHeadless(const char *driver) {
  for (const char *name : HEADLESS_DRIVERS)
    if (std::strcmp(driver, name) == 0)
      return true;
  return false;
}

/* SDL tries only the drivers that need a display, unless a driver was asked
   for (SDL_VIDEODRIVER, or a hint set before): at default priority the hint
   gives way to both. With no display, video then cannot start. */
static void askForADisplay() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
    const char *name = SDL_GetVideoDriver(i);
    if (isHeadless(name))
      continue;
    if (!drivers.empty())
      drivers += ",";
    drivers += name;
  }
  if (!drivers.empty())
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
}

/* The start-up failure report: no line end after SDL's text. */
static void fatalError(const char *message) {
  std::cout << message << "\n" << SDL_GetError();
  BASS_Free();
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
}

bool openShell() {
  askForADisplay();
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    fatalError("could not init SDL");
    return false;
  }
  /* Unexamined on purpose: what was not made stays inert, the show goes on. */
  sdlWindow =
      SDL_CreateWindow("Quavermoth", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_SHOWN);
  sdlRenderer = createShowRenderer(sdlWindow);
  waitEachFrame = std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
  return true;
}

SDL_Renderer *createShowRenderer(SDL_Window *window) {
  return SDL_CreateRenderer(window, -1, 0);
}

void presentFrame() {
  SDL_RenderPresent(sdlRenderer);
  if (!waitEachFrame)
    return;
  /* Reading a pixel returns only once the drawing before it is done. */
  uint32_t pixel;
  SDL_Rect one = {0, 0, 1, 1};
  SDL_RenderReadPixels(sdlRenderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
}

void closeShell() {
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
  waitEachFrame = false;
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
