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

/* spriteDestRect in double precision: the same values wherever those fit in
   32 bits, and beyond that still where the image lies (up to 2^50 pixels
   away, which no window reaches); NaN counts as 0. */
struct SpriteBox {
  double x, y, w, h;
};
SpriteBox spriteDestBox(float x, float y, float width, float height, float scale);

/* One draw of a sprite: the texels to copy (all of them when wholeTexture),
   the rectangle they fill and the angle they turn by about its centre. */
struct SpriteDraw {
  bool wholeTexture;
  SDL_Rect src;
  SDL_FRect dst;
  double angle;
};

/* How far beyond the view a clipped draw still reaches, so that rounding at
   the view's edges loses no pixel. */
const int VIEW_MARGIN = 2;

/* The draw of a box of a texture of texW x texH texels, turned by angle
   degrees, that covers only what can reach a view of viewW x viewH pixels:
   SDL's software renderer scales and turns the whole destination in memory,
   so a sprite far larger than the window would cost its full size. Where the
   box reaches beyond the view, the source keeps the texels that can be seen
   and the destination is placed so that every texel lands where the whole
   draw puts it. A box that is not visible gives a 1 x 1 draw off the view;
   one with no area is passed as it is, within DRAWABLE_LIMIT. */
SpriteDraw spriteClippedDraw(SpriteBox box, int texW, int texH, double angle, int viewW,
                             int viewH);

/* The angle handed to SDL: a NaN or infinite rotation (0/0 in a script) has
   no meaning and crashes SDL's rotation, so it draws unrotated. Any other is
   taken within one turn, the same rotation: SDL's software rotation converts
   angle / 90 to an int, out of range for a huge one. */
double spriteDrawAngle(float rotation);

/* The alpha modulation for an opacity factor: the low eight bits of
   trunc(alpha * 255), unclamped, so 1.5 gives 126 and -0.1 gives 231. */
uint8_t spriteAlphaByte(float alpha);

#endif
