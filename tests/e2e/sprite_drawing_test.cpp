/* Where and how a sprite lands on the drawing target, read back pixel by
   pixel through the real player during a frame callback. */
#include <gtest/gtest.h>

#include "harness.h"
#include "sprite_prelude.h"

namespace {

using sprite_e2e::shown;
using sprite_e2e::withImages;

// The 64x32 image at scale 2 is 128x64; centred on (100, 50) it spans columns 36..163 and rows
// 18..81, 128 × 64 = 8192 lit pixels.
TEST(SpriteDrawing, RectangleIsCentredAndScaled) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w64x32.png")
    steps[1] = function()
      s:setPosRotScaleAlpha(100, 50, 0, 2, 1)
      s:render()
      print(box(), qmtest.nonblack())
    end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::withoutFps(run.out), shown("36 18 163 81\t8192\n"));
}

// Rows follow the same rule: a 1-pixel sprite at y 20 has its top at 19.5 and lands in row 19, and
// the 3-pixel one at y 10 covers rows 8..10.
TEST(SpriteDrawing, PositionsTruncateTowardZero) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local one, three = sprite("w1.png"), sprite("w3.png")
    steps[1] = function() -- left edge at -0.1: column 0
      one:setPosRotScaleAlpha(0.4, 20, 0, 1, 1) one:render() print(box())
    end
    steps[2] = function() -- left edge at -1.1: column -1, off the target
      one:setPosRotScaleAlpha(-0.6, 20, 0, 1, 1) one:render() print(box())
    end
    steps[3] = function() -- left edge at 8.5: column 8
      three:setPosRotScaleAlpha(10, 10, 0, 1, 1) three:render() print(box())
    end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(e2e::withoutFps(run.out), shown("0 19 0 19\nnothing\n8 8 10 10\n"));
}

// Turned a quarter, the 64x32 image is 32 wide and 64 tall around (199.5, 99.5). Red above the
// centre and green below show the turn is clockwise.
TEST(SpriteDrawing, RotationTurnsClockwiseAboutTheCentre) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("halves.png") -- left half red, right half green
    steps[1] = function()
      s:setPosRotScaleAlpha(200, 100, 90, 1, 1) s:render()
      local x0, y0, x1, y1 = qmtest.bounds()
      print(x1 - x0 + 1, y1 - y0 + 1, (x0 + x1) / 2, (y0 + y1) / 2)
      print(qmtest.pixel(200, 75))  -- the red half is now on top
      print(qmtest.pixel(200, 125))
    end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(e2e::withoutFps(run.out),
            shown("32\t64\t199.5\t99.5\n255\t0\t0\t255\n0\t255\t0\t255\n"));
}

// The first render covers 16..23 and the second, 16x16 around (300, 200), covers 292..307 by
// 192..207: 64 + 256 = 320 lit pixels.
TEST(SpriteDrawing, EachRenderDrawsWithTheSettingsOfThatMoment) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w8.png")
    steps[1] = function()
      s:setPosRotScaleAlpha(20, 20, 0, 1, 1) s:render()
      s:setPosRotScaleAlpha(300, 200, 0, 2, 1) s:render()
      print(box(), qmtest.nonblack())
    end
  )"));
  EXPECT_EQ(e2e::withoutFps(run.out), shown("16 16 307 207\t320\n"));
}

/* White on black: the red channel read back is the alpha modulation. Alpha 0
   is still drawn, fully transparent. */
TEST(SpriteDrawing, AlphaModulatesOnBlack) {
  // Values outside 0..1 are not clamped; every result matches alpha × 255, truncated, modulo 256:
  // 382 gives 126, -25 gives 231, 127.5 gives 127.
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w8.png")
    for i, alpha in ipairs({1.0, 0.5, 0, 1.5, -0.1}) do
      steps[i] = function()
        s:setPosRotScaleAlpha(50, 50, 0, 1, alpha) s:render()
        print(alpha, red(50, 50), qmtest.nonblack())
      end
    end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(e2e::withoutFps(run.out), shown("1\t255\t64\n0.5\t127\t64\n0\t0\t0\n"
                                            "1.5\t126\t64\n-0.1\t231\t64\n"));
}

/* The drawing switch tests the single-precision value against zero. */
TEST(SpriteDrawing, VisibilityFollowsTheConvertedArgument) {
  // NaN compares unequal to zero and is shown, 1e-50 becomes zero in single precision and is
  // hidden, and true ends up hidden like zero.
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w8.png")
    s:setPosRotScaleAlpha(50, 50, 0, 1, 1)
    local values = { {"0", 0}, {"-0", -0.0}, {"true", true}, {"-1", -1},
                     {"0/0", 0/0}, {"1e-50", 1e-50}, {"1", 1} }
    for i, v in ipairs(values) do
      steps[i] = function()
        s:setVisible(v[2]) s:render()
        print(v[1], qmtest.nonblack() > 0 and "shown" or "hidden")
      end
    end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(e2e::withoutFps(run.out), shown("0\thidden\n-0\thidden\ntrue\thidden\n"
                                            "-1\tshown\n0/0\tshown\n1e-50\thidden\n"
                                            "1\tshown\n"));
}

} // namespace
