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

uint8_t spriteAlphaByte(float alpha) {
  int32_t m = truncToInt32(static_cast<double>(alpha) * 255.0);
  /* Signed to unsigned wraps modulo 2^32, so -25 keeps its low byte 231. */
  return static_cast<uint8_t>(static_cast<uint32_t>(m) & 0xFFu);
}
