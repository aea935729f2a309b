/* Where a sprite lands and how opaque it is: the arithmetic of render, kept
   apart from SDL's drawing calls so that it can be checked case by case. */
#ifndef QM_SCENE_SPRITE_GEOMETRY_H
#define QM_SCENE_SPRITE_GEOMETRY_H

#include <SDL_rect.h>

#include <cstdint>

/* Truncation toward zero that is defined for every double: values beyond the
   32-bit signed range saturate to its ends and NaN gives 0. */
int32_t truncToInt32(double value);

/* The rectangle of a width x height image drawn scale times its size and
   centred on (x, y); sizes are computed in double precision. */
SDL_Rect spriteDestRect(float x, float y, float width, float height, float scale);

/* The alpha modulation for an opacity factor: the low eight bits of
   trunc(alpha * 255), unclamped, so 1.5 gives 126 and -0.1 gives 231. */
uint8_t spriteAlphaByte(float alpha);

#endif
