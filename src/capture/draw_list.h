/* One frame as the script drew it, to be drawn again on another thread: the
   target cleared to black, then every sprite draw in the script's order. */
#ifndef QM_CAPTURE_DRAW_LIST_H
#define QM_CAPTURE_DRAW_LIST_H

#include <cstdint>
#include <vector>

#include "scene/sprite_geometry.h"

struct SDL_Surface;
struct ShelvedImage; /* frame_recorder.h */

struct RecordedDraw {
  uint64_t image;       /* the image's number, never reused within a run */
  SDL_Surface *surface; /* its pixels, kept while the frame is on its way */
  SpriteDraw draw;
  uint8_t alpha;
};

struct DrawList {
  std::vector<RecordedDraw> draws;
  std::vector<ShelvedImage *> images; /* each image drawn, once */
};

#endif
