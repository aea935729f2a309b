/*
 * Checks the arithmetic behind drawing a sprite, with exact values including huge, infinite and
 * NaN inputs. spriteDestRect centres the scaled image on its position, truncating and saturating
 * to int32. truncToInt32 and spriteAlphaByte convert floats to integers. clampToDrawable and
 * spriteDrawAngle bound what is passed to SDL. spriteDestBox and spriteClippedDraw cut a large or
 * turned sprite down to the texels that can fall in a 1920 x 1080 view.
 */
#include "scene/sprite_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

// Inputs to spriteDestRect (position, image size, scale) and the expected x, y, w and h.
struct RectCase {
  float x, y, width, height, scale;
  int rx, ry, rw, rh;
};

// The trace is set after the call, so it labels the four expectations with the case's inputs.
template <size_t N> void expectRects(const RectCase (&cases)[N]) {
  for (const RectCase &c : cases) {
    SDL_Rect r = spriteDestRect(c.x, c.y, c.width, c.height, c.scale);
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " size " << c.width
                                    << "x" << c.height << " scale " << c.scale);
    EXPECT_EQ(r.x, c.rx);
    EXPECT_EQ(r.y, c.ry);
    EXPECT_EQ(r.w, c.rw);
    EXPECT_EQ(r.h, c.rh);
  }
}

// Each side is the position minus half the scaled size, truncated toward zero. For example, 100 -
// 64 * 2 / 2 = 36. With scale 1.5, 10 - 2.25 = 7.75 gives 7, and the width of 4.5 gives 4.
TEST(SpriteDestRect, Table) {
  const RectCase cases[] = {
      {100, 50, 64, 32, 2, 36, 18, 128, 64}, /* centred, twice the size */
      {100, 50, 64, 32, 1, 68, 34, 64, 32},
      {-0.6f, 0, 1, 1, 1, -1, 0, 1, 1},         /* -1.1 truncates toward zero */
      {0.4f, 0, 1, 1, 1, 0, 0, 1, 1},           /* -0.1 gives column 0 */
      {10, 10, 3, 3, 1, 8, 8, 3, 3},            /* 8.5 gives 8 */
      {10, 10, 3, 3, 1.5f, 7, 7, 4, 4},         /* 4.5 wide truncates to 4 */
      {100, 50, 64, 32, 0, 100, 50, 0, 0},      /* scale 0: empty, at the centre */
      {100, 50, 64, 32, -1, 132, 66, -64, -32}, /* negative scale passed unchanged */
      {0, 0, 64, 32, 0.5f, -16, -8, 32, 16},
  };
  expectRects(cases);
}

// Coordinates beyond int32 saturate and NaN becomes 0. Scale 1e30 saturates the width high and x =
// 0 minus half of it low; a negative scale mirrors both.
TEST(SpriteDestRect, HugeAndNonFiniteSaturate) {
  const RectCase cases[] = {
      {3e38f, -3e38f, 1, 1, 1, INT32_MAX, INT32_MIN, 1, 1},
      {inf, -inf, 1, 1, 1, INT32_MAX, INT32_MIN, 1, 1},
      {nan, nan, 1, 1, 1, 0, 0, 1, 1},
      {0, 0, 64, 32, 1e30f, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
      {0, 0, 64, 32, -1e30f, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
      {0, 0, 64, 32, inf, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
      {0, 0, 0, 0, inf, 0, 0, 0, 0}, /* 0 * inf is NaN */
      {5, 5, 8, 8, nan, 0, 0, 0, 0},
      {inf, 0, 64, 32, inf, 0, INT32_MIN, INT32_MAX, INT32_MAX}, /* inf - inf */
  };
  expectRects(cases);
}

// Truncation toward zero with saturation. Anything from 2147483647 up gives INT32_MAX, anything
// from -2147483648 down gives INT32_MIN, and NaN gives 0. 2147483647.9 shows that a value just
// past the top does not overflow.
TEST(TruncToInt32, EdgesOfTheRange) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.9, 0},
      {-0.9, 0},
      {-1.1, -1},
      {2147483647.0, INT32_MAX},
      {2147483647.9, INT32_MAX},
      {2147483648.0, INT32_MAX},
      {1e300, INT32_MAX},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {-2147483648.0, INT32_MIN},
      {-2147483648.9, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {-1e300, INT32_MIN},
      {-std::numeric_limits<double>::infinity(), INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(truncToInt32(c.in), c.out) << "for " << c.in;
}

// alpha * 255 is truncated and only its low eight bits are kept. For 1.5 that is 382 & 255 = 126,
// for -0.1 it is -25, whose low byte is 231, and for -1.0 it is -255, whose low byte is 1.
// Products beyond int32 saturate first: 1e10 gives INT32_MAX, low byte 255, and -1e10 gives
// INT32_MIN, low byte 0.
TEST(SpriteAlphaByte, LowEightBitsOfTheTruncatedProduct) {
  const struct {
    float alpha;
    int byte;
  } cases[] = {
      // clang-format off
      {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {-0.0f, 0},
      {1.5f, 126},   /* 382 */
      {-0.1f, 231},  /* -25 */
      {2.0f, 254}, {-1.0f, 1}, {0.002f, 0}, {0.004f, 1},
      {1e10f, 255}, {-1e10f, 0}, {inf, 255}, {-inf, 0}, {nan, 0}, /* saturated */
      // clang-format on
  };
  for (const auto &c : cases)
    EXPECT_EQ(spriteAlphaByte(c.alpha), c.byte) << "for alpha " << c.alpha;
}

// Each field is bounded to plus or minus DRAWABLE_LIMIT with its sign kept, so negative sizes
// still pass and saturated rectangles shrink to the limit.
TEST(SpriteDrawing, RectangleKeptWhereSdlCanDrawIt) {
  const int32_t L = DRAWABLE_LIMIT;
  const struct {
    SDL_Rect in, out;
  } cases[] = {
      {{36, 18, 128, 64}, {36, 18, 128, 64}},
      {{-5, -7, -64, -32}, {-5, -7, -64, -32}}, /* negative scale still passed */
      {{L, -L, L, -L}, {L, -L, L, -L}},
      {{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}, {L, -L, L, -L}},
  };
  for (const auto &c : cases) {
    SDL_Rect r = clampToDrawable(c.in);
    EXPECT_EQ(r.x, c.out.x);
    EXPECT_EQ(r.y, c.out.y);
    EXPECT_EQ(r.w, c.out.w);
    EXPECT_EQ(r.h, c.out.h);
  }
}

/* Non-finite rotations draw unrotated; the others are the same turn within
   one, so SDL never meets a huge angle. */
TEST(SpriteDrawing, RotationHandedToSDL) {
  // A remainder of a full turn with the input's sign kept, so results lie in (-360, 360). 450
  // gives 90, -720 gives -0, and 359.5 stays as it is.
  EXPECT_EQ(spriteDrawAngle(90.0f), 90.0);
  EXPECT_EQ(spriteDrawAngle(-90.0f), -90.0);
  EXPECT_EQ(spriteDrawAngle(359.5f), 359.5);
  EXPECT_EQ(spriteDrawAngle(450.0f), 90.0);
  EXPECT_EQ(spriteDrawAngle(-720.0f), -0.0);
  /* -1e30f is -1000000015047466219876688855040 degrees: -120 in a turn. */
  EXPECT_EQ(spriteDrawAngle(-1e30f), -120.0);
  EXPECT_EQ(spriteDrawAngle(nan), 0.0);
  EXPECT_EQ(spriteDrawAngle(inf), 0.0);
  EXPECT_EQ(spriteDrawAngle(-inf), 0.0);
}

/* The double-precision box agrees with the rectangle wherever that fits and
   goes on where it saturates. */
TEST(SpriteDestBox, AgreesWithTheRectangleAndGoesBeyondIt) {
  // The same centring in double, without truncation or int32 saturation: scale 1e9 gives a box
  // 64e9 wide at 960 - 32e9. An infinite scale caps the sizes at 2^50, with x at -2^49. A NaN x
  // gives x 0, and a NaN scale gives a box of size 0 at the position.
  const struct {
    float x, y, width, height, scale;
    double bx, by, bw, bh;
  } cases[] = {
      {100, 50, 64, 32, 2, 36, 18, 128, 64},
      {-0.6f, 0, 1, 1, 1, -1, 0, 1, 1},
      {100, 50, 64, 32, -1, 132, 66, -64, -32},
      {960, 540, 64, 64, 1e9f, 960 - 32e9, 540 - 32e9, 64e9, 64e9},
      {nan, 5, 8, 8, 1, 0, 1, 8, 8},
      /* sizes bounded at 2^50 first, so the box stays centred */
      {0, 0, 64, 32, inf, -562949953421312.0, -562949953421312.0, 1125899906842624.0,
       1125899906842624.0},
      {-3e38f, 0, 1, 1, 1, -1125899906842624.0, -0.0, 1, 1},
      {5, 5, 8, 8, nan, 5, 5, 0, 0},
  };
  for (const auto &c : cases) {
    SpriteBox b = spriteDestBox(c.x, c.y, c.width, c.height, c.scale);
    SCOPED_TRACE(testing::Message() << "x " << c.x << " scale " << c.scale);
    EXPECT_EQ(b.x, c.bx);
    EXPECT_EQ(b.y, c.by);
    EXPECT_EQ(b.w, c.bw);
    EXPECT_EQ(b.h, c.bh);
  }
}

// whole expects the entire texture drawn. Otherwise src is the block of texels kept and dst the
// float rectangle it covers, which may reach past the view so that the kept texels keep their
// size.
struct ClipCase {
  const char *what;
  float x, y, scale, angle; /* an 8 x 8 or 64 x 64 image on the 1920 x 1080 view */
  int texels;
  bool whole;
  SDL_Rect src;
  SDL_FRect dst;
};

// Over the right edge, 320 px centred at 1900 spans 1740 to 2060 at 40 px a texel. The view ends
// at 1920, inside texel 4 (1900 to 1940), so texels 0..4 remain: 200 px. At scale 100 the image
// spans -2240 to 4160, so the view starts in texel 22 at -40 and is covered by 20 texels.
TEST(SpriteClippedDraw, Table) {
  const ClipCase cases[] = {
      {"inside the view: the whole draw",
       100,
       50,
       2,
       30,
       8,
       true,
       {0, 0, 8, 8},
       {92, 42, 16, 16}},
      {"negative size: passed on, clamped",
       0,
       0,
       -1e9f,
       0,
       8,
       true,
       {0, 0, 8, 8},
       {DRAWABLE_LIMIT, DRAWABLE_LIMIT, -DRAWABLE_LIMIT, -DRAWABLE_LIMIT}},
      {"out of sight: 1 x 1 off the view",
       5000,
       540,
       10,
       45,
       8,
       false,
       {0, 0, 1, 1},
       {-8, -8, 1, 1}},
      /* 320 px across, 40 a texel: texels 0..4 reach the right edge, on texel edges */
      {"over the right edge",
       1900,
       540,
       40,
       0,
       8,
       false,
       {0, 0, 5, 8},
       {1740, 380, 200, 320}},
      /* 64 texels of 100 px: 20 x 12 of them, on texel edges */
      {"centred, scale 100",
       960,
       540,
       100,
       0,
       64,
       false,
       {22, 26, 20, 12},
       {-40, -60, 2000, 1200}},
      {"centred, scale 100, turned 90",
       960,
       540,
       100,
       90,
       64,
       false,
       {26, 22, 12, 20},
       {360, -460, 1200, 2000}},
      /* two texels a side, their common edge kept at the centre */
      {"centred, scale 1e9",
       960,
       540,
       1e9f,
       0,
       64,
       false,
       {31, 31, 2, 2},
       {-2, -2, 1924, 1084}},
      /* the view inside texel 31 across: one texel filling just the view */
      {"scale 1e9, one texel across",
       960 + 5e8f,
       540,
       1e9f,
       0,
       64,
       false,
       {31, 31, 1, 2},
       {-2, -2, 1924, 1084}},
  };
  for (const ClipCase &c : cases) {
    SCOPED_TRACE(c.what);
    SpriteBox box = spriteDestBox(c.x, c.y, float(c.texels), float(c.texels), c.scale);
    SpriteDraw d = spriteClippedDraw(box, c.texels, c.texels, c.angle, 1920, 1080);
    EXPECT_EQ(d.wholeTexture, c.whole);
    EXPECT_EQ(d.src.x, c.src.x);
    EXPECT_EQ(d.src.y, c.src.y);
    EXPECT_EQ(d.src.w, c.src.w);
    EXPECT_EQ(d.src.h, c.src.h);
    // The source must match exactly; the float destination only within 1e-3 px.
    EXPECT_NEAR(d.dst.x, c.dst.x, 1e-3);
    EXPECT_NEAR(d.dst.y, c.dst.y, 1e-3);
    EXPECT_NEAR(d.dst.w, c.dst.w, 1e-3);
    EXPECT_NEAR(d.dst.h, c.dst.h, 1e-3);
  }
}

/* However large or turned, the draw stays within a few views of the window. */
TEST(SpriteClippedDraw, StaysNearTheViewForAnySize) {
  const float scales[] = {10, 100, 1000, 1e5f, 1e9f, 1e30f};
  const float angles[] = {0, 1, 30, 45, 90, 200, -1e6f};
  // Every combination of scale, angle and position must give a draw whose extent from the origin
  // stays under 3 * 2300 px. Its source must be non-empty and inside the 64-texel image.
  for (float scale : scales)
    for (float angle : angles)
      for (float x : {-3e9f, 0.0f, 960.0f, 1e7f}) {
        SpriteDraw d = spriteClippedDraw(spriteDestBox(x, 540, 64, 64, scale), 64, 64,
                                         angle, 1920, 1080);
        SCOPED_TRACE(testing::Message()
                     << "scale " << scale << " angle " << angle << " x " << x);
        EXPECT_LE(std::fabs(d.dst.x) + d.dst.w, 3 * 2300.0f);
        EXPECT_LE(std::fabs(d.dst.y) + d.dst.h, 3 * 2300.0f);
        EXPECT_GE(d.src.w, 1);
        EXPECT_LE(d.src.x + d.src.w, 64);
      }
}

} // namespace
