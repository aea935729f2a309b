/* Drawing values that are not numbers a screen can use. The software
   renderer (the headless one, and SDL's fallback without a GPU) turns an
   image by the angle it is given, so an angle that is not finite must never
   reach it as one. */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

struct AngleCase {
  const char *name;
  const char *rotation; /* Lua expression */
};

class RobustDrawing : public testing::TestWithParam<AngleCase> {};

/* Known fault, disabled until fixed (run with --gtest_also_run_disabled_tests):
   today the player dies of SIGSEGV inside SDL's rotation code. */
TEST_P(RobustDrawing, DISABLED_ANonFiniteRotationDoesNotCrash) {
  const AngleCase &c = GetParam();
  e2e::Options options;
  options.copies["image.png"] = "white_8x8.png";
  options.script = std::string(R"(
    local qmtest = require "qmtest"
    r = SLB.demo.Renderer()
    local s = SLB.demo.Sprite()
    s:load("image.png")
    s:setPosRotScaleAlpha(960, 540, )") +
                   c.rotation + R"(, 1, 1)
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

INSTANTIATE_TEST_SUITE_P(Angles, RobustDrawing,
                         testing::Values(AngleCase{"NotANumber", "0/0"},
                                         AngleCase{"Infinity", "1/0"},
                                         AngleCase{"MinusInfinity", "-1/0"}),
                         [](const testing::TestParamInfo<AngleCase> &info) {
                           return info.param.name;
                         });

} // namespace
