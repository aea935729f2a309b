#include "capture/offscreen_target.h"

#include <SDL.h>

#include <cstdlib>

#include "common/shell.h"

static bool isSet(const char *name) {
  const char *value = std::getenv(name);
  return value && *value;
}

bool startOffscreenVideo() {
  /* Only where the player would find no display at all is the driver ours to
     choose: offscreen, which gives GL through EGL as SDL would by itself. */
  if (!isSet("SDL_VIDEODRIVER") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
    return true;
  /* A driver named that needs a display where there is none: the capture
     needs none, and draws as it would with nothing named. */
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool OffscreenTarget::open(int width, int height) {
  close();
  width_ = width;
  window_ = SDL_CreateWindow("Quavermoth", 0, 0, width, height, SDL_WINDOW_HIDDEN);
  if (!window_)
    return false;
  renderer_ = createShowRenderer(window_);
  return renderer_ != nullptr;
}

void OffscreenTarget::letGo() {
  /* Only GL renderers have a context that belongs to one thread. */
  if (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL))
    SDL_GL_MakeCurrent(window_, nullptr);
}

bool OffscreenTarget::read(uint8_t *bgra) {
  /* The back buffer, where the frame was drawn: nothing is ever presented. */
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_BGRA32, bgra,
                              width_ * 4) == 0;
}

void OffscreenTarget::close() {
  if (renderer_)
    SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_)
    SDL_DestroyWindow(window_);
  window_ = nullptr;
}
