#include "scene/sprite_geometry.h"

#include <algorithm>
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
  /* fmod is exact, and within a turn it changes nothing. */
  return std::isfinite(rotation) ? std::fmod(static_cast<double>(rotation), 360.0) : 0.0;
}

uint8_t spriteAlphaByte(float alpha) {
  int32_t m = truncToInt32(static_cast<double>(alpha) * 255.0);
  /* Signed to unsigned wraps modulo 2^32, so -25 keeps its low byte 231. */
  return static_cast<uint8_t>(static_cast<uint32_t>(m) & 0xFFu);
}

/* ---- the part of a sprite that can be seen ---- */

static const double BOX_LIMIT = 1125899906842624.0; /* 2^50 */

static double clampToBox(double value) {
  return std::isnan(value) ? 0 : std::max(-BOX_LIMIT, std::min(BOX_LIMIT, value));
}

SpriteBox spriteDestBox(float x, float y, float width, float height, float scale) {
  /* The size is bounded before the corner is placed, so that an enormous
     sprite stays centred where the script put it. */
  double w = clampToBox(static_cast<double>(width) * static_cast<double>(scale));
  double h = clampToBox(static_cast<double>(height) * static_cast<double>(scale));
  return SpriteBox{std::trunc(clampToBox(static_cast<double>(x) - w * 0.5)),
                   std::trunc(clampToBox(static_cast<double>(y) - h * 0.5)),
                   std::trunc(w), std::trunc(h)};
}

/* One axis in the sprite's own frame: the sprite spans -size/2 .. size/2 in
   `texels` texels, of which lo .. hi can be seen. */
struct Span {
  double from, to;  /* the destination, same frame */
  int first, count; /* the source texels; count 0: nothing seen */
};

static Span clipAxis(double size, int texels, double lo, double hi) {
  double half = size / 2, texel = size / texels;
  lo = std::max(lo, -half);
  hi = std::min(hi, half);
  if (!(lo < hi))
    return Span{0, 0, 0, 0};
  /* Both quotients lie in 0 .. texels, so the conversions are exact. */
  int first = std::min(static_cast<int>(std::floor((lo + half) / texel)), texels - 1);
  int last = std::max(first + 1,
                      std::min(static_cast<int>(std::ceil((hi + half) / texel)), texels));
  int count = last - first;
  /* SDL spreads the source evenly over the destination, so texel edges land
     right only if the destination ends on texel edges too, except where one
     or two texels are seen: one may fill just what is seen, and two may end
     anywhere as long as their common edge stays in the middle. This keeps
     the destination within three times what is seen, however large a texel. */
  if (count == 1)
    return Span{lo, hi, first, count};
  if (count == 2) {
    double edge = (first + 1) * texel - half;
    double reach = std::max(edge - lo, hi - edge);
    return Span{edge - reach, edge + reach, first, count};
  }
  return Span{first * texel - half, last * texel - half, first, count};
}

static float clampFloat(double v) {
  return static_cast<float>(
      std::max<double>(-DRAWABLE_LIMIT, std::min<double>(DRAWABLE_LIMIT, v)));
}

SpriteDraw spriteClippedDraw(SpriteBox box, int texW, int texH, double angle, int viewW,
                             int viewH) {
  SpriteDraw draw{true, SDL_Rect{0, 0, texW, texH},
                  SDL_FRect{clampFloat(box.x), clampFloat(box.y), clampFloat(box.w),
                            clampFloat(box.h)},
                  angle};
  if (!(box.w > 0 && box.h > 0 && texW > 0 && texH > 0))
    return draw;
  /* The view's corners in the sprite's frame: centred on the sprite, turned
     back by the angle (screen y points down, so this turns clockwise). */
  double radians = angle * (3.14159265358979323846 / 180.0), c = std::cos(radians),
         s = std::sin(radians);
  double cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  const double left = -VIEW_MARGIN, top = -VIEW_MARGIN;
  const double right = double(viewW) + VIEW_MARGIN, bottom = double(viewH) + VIEW_MARGIN;
  const double corners[4][2] = {
      {left, top}, {right, top}, {left, bottom}, {right, bottom}};
  double lx0 = HUGE_VAL, lx1 = -HUGE_VAL, ly0 = HUGE_VAL, ly1 = -HUGE_VAL;
  for (const auto &corner : corners) {
    double dx = corner[0] - cx, dy = corner[1] - cy;
    double lx = c * dx + s * dy, ly = -s * dx + c * dy;
    lx0 = std::min(lx0, lx);
    lx1 = std::max(lx1, lx);
    ly0 = std::min(ly0, ly);
    ly1 = std::max(ly1, ly);
  }
  if (lx0 <= -box.w / 2 && lx1 >= box.w / 2 && ly0 <= -box.h / 2 && ly1 >= box.h / 2)
    return draw; /* all of it can be seen: the whole draw, as it is */
  Span sx = clipAxis(box.w, texW, lx0, lx1), sy = clipAxis(box.h, texH, ly0, ly1);
  if (sx.count == 0 || sy.count == 0)
    return SpriteDraw{false, SDL_Rect{0, 0, 1, 1}, SDL_FRect{-8, -8, 1, 1}, 0};
  /* The part turns about its own centre, which goes where the whole draw
     takes that point: so no far-away centre reaches SDL. */
  double mx = (sx.from + sx.to) / 2, my = (sy.from + sy.to) / 2;
  double w = sx.to - sx.from, h = sy.to - sy.from;
  double px = cx + c * mx - s * my, py = cy + s * mx + c * my;
  return SpriteDraw{false, SDL_Rect{sx.first, sy.first, sx.count, sy.count},
                    SDL_FRect{static_cast<float>(px - w / 2),
                              static_cast<float>(py - h / 2), static_cast<float>(w),
                              static_cast<float>(h)},
                    angle};
}
