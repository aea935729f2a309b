/* The binding's checks on Sprite methods and the conversion of their
   arguments, through the real player: a wrong call is a fatal script error. */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "sprite_prelude.h"

namespace {

using sprite_e2e::shown;
using sprite_e2e::withImages;

struct ErrorCase {
  const char *name;
  const char *call; /* made at line 3 of the steps, inside onFrame */
  const char *message;
};

void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

class SpriteErrors : public testing::TestWithParam<ErrorCase> {};

/* The report names the script line that made the call; the run ends with the
   critical error of a failing callback before anything is drawn. */
TEST_P(SpriteErrors, EndTheRunWithTheBindingsMessage) {
  const ErrorCase &c = GetParam();
  e2e::Options options = withImages(std::string("\nlocal s = sprite('w8.png')\n"
                                                "steps[1] = function()\n") +
                                    c.call + "\nend\n");
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.status, 129);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\n");
  /* the call is on the second line from the end */
  int line = reports::lineCount(options.script) - 1;
  std::string head = reports::critical(
      1090, reports::report("skript.lua:" + std::to_string(line) + ": " + c.message));
  EXPECT_EQ(run.err.substr(0, head.size()), head);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SpriteErrors,
    testing::Values(
        ErrorCase{"LoadWithoutPath", "s:load()",
                  "Error number of arguments (given 0 -> expected 1)"},
        ErrorCase{"LoadWithTwo", "s:load('w8.png', 1)",
                  "Error number of arguments (given 2 -> expected 1)"},
        ErrorCase{"SetWithThree", "s:setPosRotScaleAlpha(1, 2, 3)",
                  "Error number of arguments (given 3 -> expected 5)"},
        ErrorCase{"SetWithSix", "s:setPosRotScaleAlpha(1, 2, 3, 4, 5, 6)",
                  "Error number of arguments (given 6 -> expected 5)"},
        ErrorCase{"VisibleWithNone", "s:setVisible()",
                  "Error number of arguments (given 0 -> expected 1)"},
        ErrorCase{"RenderWithNil", "s:render(nil)",
                  "Error number of arguments (given 1 -> expected 0)"},
        ErrorCase{"UnloadWithOne", "s:unload(1)",
                  "Error number of arguments (given 1 -> expected 0)"},
        ErrorCase{"RenderWithoutObject", "s.render()", "Invalid object for this method"},
        ErrorCase{"RenderOnANumber", "s.render(42)", "Invalid object for this method"},
        ErrorCase{"RenderOnATable", "s.render({})", "Invalid object for this method"},
        ErrorCase{"RenderOnARenderer", "S.render(r)", "Invalid object for this method"},
        ErrorCase{"RendererMethodOnASprite", "SLB.demo.Renderer.time(s)",
                  "Invalid object for this method"},
        ErrorCase{"RenderOnTheClass", "S.render(S)",
                  "Expected object of type demo::Sprite at #1"}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return info.param.name; });

TEST(SpriteErrors, AtTheTopLevelTheRunEndsBeforeTheMusic) {
  e2e::Run run = e2e::runPlayer(withImages("S():setPosRotScaleAlpha(1, 2, 3)\n"));
  EXPECT_EQ(run.status, 129);
  EXPECT_EQ(run.out, "GO!created renderer\n");
  int line = reports::lineCount(withImages("").script) + 1;
  std::string head = reports::critical(
      1696, reports::report("skript.lua:" + std::to_string(line) +
                            ": Error number of arguments (given 3 -> expected 5)"));
  EXPECT_EQ(run.err.substr(0, head.size()), head);
}

/* load takes a string; a number is written as the language writes it, and
   anything else gives the empty path, which fails like a missing file. */
TEST(SpriteErrors, LoadConvertsItsArgument) {
  e2e::Options options = withImages(R"(
    local s = sprite("w8.png")
    s:setPosRotScaleAlpha(50, 50, 0, 1, 1)
    steps[1] = function() s:load(42) s:render() print("42", box()) end
    steps[2] = function() s:load(true) s:render() print("true", box()) end
    steps[3] = function() s:load(nil) s:render() print("nil", box()) end
    steps[4] = function() s:load(1e15) s:render() print("1e15", box()) end
    steps[5] = function() s:setPosRotScaleAlpha("60", {}, 0, "1", "1") s:render() print(box()) end
  )");
  options.copies["42"] = "white_8x8.png";
  options.copies["1e+15"] = "white_3x3.png";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::withoutFps(run.out),
            shown("42\t46 46 53 53\ntrue\tnothing\nnil\tnothing\n1e15\t48 48 50 50\n"
                  "58 0 60 1\n"));
}

} // namespace
