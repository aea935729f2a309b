#include "capture/offscreen_target.h"

#include <SDL.h>

#include "common/globals.h"

static SDL_Surface *picture = nullptr;

bool openOffscreenTarget(int width, int height) {
  /* The software renderer's own layout: its blits need no conversion. */
  picture =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!picture)
    return false;
  sdlRenderer = SDL_CreateSoftwareRenderer(picture);
  return sdlRenderer != nullptr;
}

bool readOffscreenTarget(uint8_t *bgra) {
  return SDL_RenderReadPixels(sdlRenderer, nullptr, SDL_PIXELFORMAT_BGRA32, bgra,
                              picture->w * 4) == 0;
}

void closeOffscreenTarget() {
  if (sdlRenderer)
    SDL_DestroyRenderer(sdlRenderer);
  sdlRenderer = nullptr;
  SDL_FreeSurface(picture);
  picture = nullptr;
}
