/* Drawing values that no screen can use. The software renderer (the headless
   one, and SDL's fallback without a GPU) turns and clips the image in 32-bit
   integers: an angle that is not finite, or a turned rectangle whose far
   edge lies beyond the integer range, must never reach it as such. */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

struct DrawCase {
  const char *name;
  const char *arguments; /* of setPosRotScaleAlpha, as Lua */
};

void PrintTo(const DrawCase &c, std::ostream *os) { *os << c.name; }

class RobustDrawing : public testing::TestWithParam<DrawCase> {};

/* Values that SDL's rotated copy cannot take (it dies of SIGSEGV on them)
   never reach it. */
TEST_P(RobustDrawing, DoesNotCrash) {
  const DrawCase &c = GetParam();
  e2e::Options options;
  options.copies["image.png"] = "white_8x8.png";
  options.script = std::string(R"(
    local qmtest = require "qmtest"
    r = SLB.demo.Renderer()
    local s = SLB.demo.Sprite()
    s:load("image.png")
    s:setPosRotScaleAlpha()") +
                   c.arguments + R"()
    local frames = 0
    function onFrame()
      frames = frames + 1
      s:render()
      if frames == 3 then print("drawn") qmtest.quit() end
    end
    function onBeat() end
    function onBeat16() end
  )";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\ndrawn\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RobustDrawing,
    testing::Values(DrawCase{"RotationNotANumber", "960, 540, 0/0, 1, 1"},
                    DrawCase{"RotationInfinite", "960, 540, 1/0, 1, 1"},
                    DrawCase{"RotationMinusInfinite", "960, 540, -1/0, 1, 1"},
                    /* x saturates at the top of the range, 2048 pixels wide */
                    DrawCase{"FarAwayTurnedAndLarge", "2^53, 16, 16, 256, 0"}),
    [](const testing::TestParamInfo<DrawCase> &info) { return info.param.name; });

/* A sprite far larger than the window costs what can be seen of it: even at
   scale 1e9 the frame is drawn at once, and it shows the middle of the image
   (left half red, right half green) covering the whole window. */
class RobustHugeSprite : public testing::TestWithParam<DrawCase> {};

TEST_P(RobustHugeSprite, CoversTheWindowWithItsMiddle) {
  const DrawCase &c = GetParam();
  e2e::Options options;
  options.copies["image.png"] = "halves_64x32.png";
  options.script = std::string(R"(
    local qmtest = require "qmtest"
    r = SLB.demo.Renderer()
    local s = SLB.demo.Sprite()
    s:load("image.png")
    s:setPosRotScaleAlpha()") +
                   c.arguments + R"()
    function onFrame()
      s:render()
      print(qmtest.nonblack(), (qmtest.pixel(100, 540)), (select(2, qmtest.pixel(1800, 540))))
      qmtest.quit()
      onFrame = function() end
    end
    function onBeat() end
    function onBeat16() end
  )";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\n2073600\t255\t255\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, RobustHugeSprite,
    testing::Values(DrawCase{"Scale100", "960, 540, 0, 100, 1"},
                    DrawCase{"Scale500Turned1", "960, 540, 1, 500, 1"},
                    DrawCase{"Scale1e9", "960, 540, 0, 1e9, 1"},
                    DrawCase{"Scale1e9Turned3", "960, 540, 3, 1e9, 1"},
                    DrawCase{"Scale1e30", "960, 540, 0, 1e30, 1"}),
    [](const testing::TestParamInfo<DrawCase> &info) { return info.param.name; });

} // namespace
