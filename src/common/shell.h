/* What every program with the show's window shares: the window and drawing
   target opened as the player opens them, the start-up failure report, the
   quit request and the once-a-second frame-rate line. */
#ifndef QM_COMMON_SHELL_H
#define QM_COMMON_SHELL_H

#include <SDL_events.h>
#include <SDL_render.h>

#include <cstdint>

/* SDL's video, the 1920 x 1080 window "Quavermoth" and its drawing target.
   False after the failure report when SDL cannot start, as when no display
   is found and no driver was asked for (SDL_VIDEODRIVER, or a hint). */
bool openShell();
/* The drawing target on window, made as every program with the show makes
   it (SDL's first renderer that works there), so that the player, the studio
   and the capture draw the same pixels. Null when none can be made. */
SDL_Renderer *createShowRenderer(SDL_Window *window);

/* Shows the frame; on a driver whose present does not wait, such as
   offscreen, it also waits for the frame's drawing, so frames never pile up. */
void presentFrame();
/* The window and SDL, after the script state is closed. */
void closeShell();

/* Escape pressed, or the window asked to close. */
bool isQuitRequest(const SDL_Event &event);

/* "FPS: n" once a second on standard output. */
struct FpsLine {
  int32_t frames = 0;     /* presented since the last line */
  uint32_t tick = 0;      /* advanced by 1000, so a stall prints catch-up lines */
  int32_t lastCount = -1; /* the count of the last line, -1 before the first */
  void update();
};

#endif
