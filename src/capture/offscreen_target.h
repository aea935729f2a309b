/* The drawing target of a capture: SDL's software renderer on a picture in
   memory, set as sdlRenderer. It needs no display and gives the same pixels
   on every machine. */
#ifndef QM_CAPTURE_OFFSCREEN_TARGET_H
#define QM_CAPTURE_OFFSCREEN_TARGET_H

#include <cstdint>

/* False with SDL's error text set when it cannot be made. */
bool openOffscreenTarget(int width, int height);
/* The target's pixels as 8-bit BGRA in memory order, rows packed. */
bool readOffscreenTarget(uint8_t *bgra);
void closeOffscreenTarget();

#endif
