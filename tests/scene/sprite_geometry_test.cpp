#include "scene/sprite_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

struct RectCase {
  float x, y, width, height, scale;
  int rx, ry, rw, rh;
};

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

TEST(SpriteDrawing, NonFiniteRotationDrawsUnrotated) {
  EXPECT_EQ(spriteDrawAngle(90.0f), 90.0);
  EXPECT_EQ(spriteDrawAngle(-1e30f), static_cast<double>(-1e30f));
  EXPECT_EQ(spriteDrawAngle(nan), 0.0);
  EXPECT_EQ(spriteDrawAngle(inf), 0.0);
  EXPECT_EQ(spriteDrawAngle(-inf), 0.0);
}

} // namespace
