/* A drawing target of a capture: a hidden window with the renderer the
   player gets on this machine (createShowRenderer), drawn into as the player
   draws into its window and read back before anything is shown, so the
   capture's pictures are the player's. Where there is no display, SDL's
   offscreen video driver stands in for one (GL through EGL, as SDL picks by
   itself); an SDL_VIDEODRIVER or SDL_RENDER_DRIVER that is set is taken as
   it stands, but for a video driver that cannot start, which gives way to
   the offscreen one. */
#ifndef QM_CAPTURE_OFFSCREEN_TARGET_H
#define QM_CAPTURE_OFFSCREEN_TARGET_H

#include <cstdint>

struct SDL_Renderer;
struct SDL_Window;

/* SDL's video, on the player's driver or the offscreen one. False with
   SDL's error text set. */
bool startOffscreenVideo();

class OffscreenTarget {
public:
  OffscreenTarget() = default;
  ~OffscreenTarget() { close(); }
  OffscreenTarget(const OffscreenTarget &) = delete;
  OffscreenTarget &operator=(const OffscreenTarget &) = delete;

  /* On the thread that started the video. False with SDL's error text set. */
  bool open(int width, int height);
  SDL_Renderer *renderer() const { return renderer_; }
  /* The renderer is to be used from another thread next: this one lets go
     of its drawing context. */
  void letGo();
  /* The picture drawn since the last clear, as 8-bit BGRA in memory order,
     rows packed. */
  bool read(uint8_t *bgra);
  /* On the thread that started the video, with no other using the target. */
  void close();

private:
  SDL_Window *window_ = nullptr;
  SDL_Renderer *renderer_ = nullptr;
  int width_ = 0;
};

#endif
