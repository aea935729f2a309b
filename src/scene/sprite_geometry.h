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

/* SDL's drawing converts the rectangle to float and adds its parts in int:
   beyond 2^24 pixels that is neither exact nor safe (it crashes the software
   renderer), and nothing there can be seen anyway. */
const int32_t DRAWABLE_LIMIT = 1 << 24;
SDL_Rect clampToDrawable(SDL_Rect rect);

/* The angle handed to SDL: a NaN or infinite rotation (0/0 in a script) has
   no meaning and crashes SDL's rotation, so it draws unrotated. */
double spriteDrawAngle(float rotation);

/* The alpha modulation for an opacity factor: the low eight bits of
   trunc(alpha * 255), unclamped, so 1.5 gives 126 and -0.1 gives 231. */
uint8_t spriteAlphaByte(float alpha);

#endif
