#include "scene/sprite_geometry.h"

#include <cmath>

int32_t truncToInt32(double value) {
  if (std::isnan(value))
    return 0;
  /* Everything strictly between these two truncates into the range. */
  if (value >= 2147483648.0)
    return INT32_MAX;
  if (value <= -2147483649.0)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

SDL_Rect spriteDestRect(float x, float y, float width, float height, float scale) {
  double w = static_cast<double>(width) * static_cast<double>(scale);
  double h = static_cast<double>(height) * static_cast<double>(scale);
  SDL_Rect rect;
  rect.x = truncToInt32(static_cast<double>(x) - w * 0.5);
  rect.y = truncToInt32(static_cast<double>(y) - h * 0.5);
  rect.w = truncToInt32(w);
  rect.h = truncToInt32(h);
  return rect;
}

static int32_t clampDrawable(int32_t v) {
  return v > DRAWABLE_LIMIT ? DRAWABLE_LIMIT : v < -DRAWABLE_LIMIT ? -DRAWABLE_LIMIT : v;
}

SDL_Rect clampToDrawable(SDL_Rect rect) {
  return SDL_Rect{clampDrawable(rect.x), clampDrawable(rect.y), clampDrawable(rect.w),
                  clampDrawable(rect.h)};
}

double spriteDrawAngle(float rotation) {
  return std::isfinite(rotation) ? static_cast<double>(rotation) : 0.0;
}

uint8_t spriteAlphaByte(float alpha) {
  int32_t m = truncToInt32(static_cast<double>(alpha) * 255.0);
  /* Signed to unsigned wraps modulo 2^32, so -25 keeps its low byte 231. */
  return static_cast<uint8_t>(static_cast<uint32_t>(m) & 0xFFu);
}
