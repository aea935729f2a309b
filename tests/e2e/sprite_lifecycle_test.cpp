/* What a sprite holds across load, unload, copies and the end of the run, as
   the real player shows it. */
#include <gtest/gtest.h>

#include <regex>

#include "harness.h"
#include "sprite_prelude.h"

namespace {

using sprite_e2e::shown;
using sprite_e2e::withImages;

TEST(SpriteLifecycle, NeverLoadedSpriteDrawsNothing) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = S()
    steps[1] = function()
      s:setPosRotScaleAlpha(100, 100, 0, 1, 1) s:render() s:unload() s:render()
      print(box())
    end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::withoutFps(run.out), shown("nothing\n"));
}

/* A failed load leaves the sprite empty; the next good load draws with the
   settings made before, which no load touches. */
TEST(SpriteLifecycle, FailedReloadEmptiesAndAGoodLoadKeepsTheSettings) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w64x32.png")
    s:setPosRotScaleAlpha(100, 50, 0, 2, 0.5)
    steps[1] = function() s:render() print(box(), red(100, 50)) end
    steps[2] = function() s:load("missing.png") s:render() print(box()) end
    steps[3] = function() s:render() print(box()) end
    steps[4] = function() s:load("w8.png") s:render() print(box(), red(100, 50)) end
    steps[5] = function() s:setVisible(0) s:load("w64x32.png") s:render() print(box()) end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(e2e::withoutFps(run.out),
            shown("36 18 163 81\t127\nnothing\nnothing\n92 42 107 57\t127\nnothing\n"));
}

/* Files that do not decode fail like a missing file. The PNG decoder itself
   reports the broken file on standard error; the player adds nothing. */
TEST(SpriteLifecycle, TruncatedPngAndNonImageFileLoadNothing) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w8.png")
    s:setPosRotScaleAlpha(50, 50, 0, 1, 1)
    steps[1] = function() s:load("truncated.png") s:render() print(box()) end
    steps[2] = function() s:load("w8.png") s:load("text.png") s:render() print(box()) end
    steps[3] = function() s:load("w8.png") s:render() print(box()) end
  )"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::withoutFps(run.out), shown("nothing\nnothing\n46 46 53 53\n"));
  EXPECT_TRUE(std::regex_match(run.err, std::regex("(libpng error: [^\n]*\n)?")))
      << run.err;
}

TEST(SpriteLifecycle, UnloadTwiceAndLoadAgain) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w8.png")
    s:setPosRotScaleAlpha(50, 50, 0, 1, 1)
    steps[1] = function() s:unload() s:unload() s:render() print(box()) end
    steps[2] = function() s:load("w8.png") s:render() print(box()) end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(e2e::withoutFps(run.out), shown("nothing\n46 46 53 53\n"));
}

/* A copy shares its source's image: it draws after its source is collected,
   and the image is released once, by the last holder. */
TEST(SpriteLifecycle, CopyOutlivesItsSource) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w64x32.png")
    s:setPosRotScaleAlpha(100, 50, 0, 2, 1)
    c = SLB.copy(s)
    print(SLB.type(c), rawequal(c, s), SLB.rawptr(c) ~= SLB.rawptr(s))
    s = nil
    collectgarbage() collectgarbage()
    steps[1] = function() c:render() print(box()) end
    steps[2] = function() c:unload() c:render() print(box()) end
    steps[3] = function() c:load("w8.png") d = SLB.copy(c) c = nil collectgarbage() end
    steps[4] = function() d:render() print(box()) end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(e2e::withoutFps(run.out),
            shown("demo::Sprite\tfalse\ttrue\n36 18 163 81\nnothing\n92 42 107 57\n"));
}

/* unload or load on one holder leaves the other holders drawing the image. */
TEST(SpriteLifecycle, LettingGoOnOneHolderLeavesTheOthersDrawing) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local a = sprite("w8.png")
    local b, c = SLB.copy(a), SLB.copy(a)
    a:setPosRotScaleAlpha(50, 50, 0, 1, 1)
    b:setPosRotScaleAlpha(150, 50, 0, 1, 1)
    c:setPosRotScaleAlpha(250, 50, 0, 1, 1)
    steps[1] = function() a:unload() a:render() b:render() c:render() print(box()) end
    steps[2] = function() b:load("w1.png") b:render() c:render() print(box()) end
    steps[3] = function() b = nil collectgarbage() c:render() print(box()) end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::withoutFps(run.out),
            shown("146 46 253 53\n149 46 253 53\n246 46 253 53\n"));
}

/* Copies draw one texture; each draw keeps the opacity its sprite had when
   it was queued, also where SDL batches draws (its GL renderer). */
class SpriteCopiesOpacity : public testing::TestWithParam<const char *> {};

TEST_P(SpriteCopiesOpacity, EachCopyKeepsItsOwnAlphaInOneFrame) {
  e2e::Options options = withImages(R"(
    local a = sprite("w8.png")
    local b = SLB.copy(a)
    steps[1] = function()
      a:setPosRotScaleAlpha(50, 50, 0, 1, 0.25) a:render()
      b:setPosRotScaleAlpha(150, 50, 0, 1, 1) b:render()
      a:setPosRotScaleAlpha(250, 50, 0, 1, 0.5) a:render()
      print(red(50, 50), red(150, 50), red(250, 50))
    end
  )");
  options.env = {{"SDL_VIDEODRIVER", GetParam()}};
  if (std::string(GetParam()) == "offscreen") /* Mesa's driver, unloaded at exit,
                                                  leaves blocks no one can free */
    options.env.push_back({"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"});
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::withoutFps(run.out), shown("63\t255\t127\n"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, SpriteCopiesOpacity,
                         testing::Values("dummy", "offscreen"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

TEST(SpriteLifecycle, DrawingAtTheTopLevelIsWiped) {
  e2e::Run run = e2e::runPlayer(withImages(R"(
    local s = sprite("w64x32.png")
    s:setPosRotScaleAlpha(100, 50, 0, 2, 1)
    s:render()
    print("top level", box())
    steps[1] = function() print("first frame", box()) end
  )"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(e2e::withoutFps(run.out),
            shown("top level\t36 18 163 81\nfirst frame\tnothing\n"));
}

/* Sprites still alive when the run ends, in every state, are released while
   the drawing target exists: under valgrind (or in a sanitizer build) any use
   of a texture after its renderer is gone, or a release made twice, fails the
   run. A finaliser of
   the script itself runs at the same moment and can still read the target. */
TEST(SpriteLifecycle, SpritesAliveAtShutdownAreReleasedWhileTheTargetExists) {
  e2e::Options options = withImages(R"(
    kept = { sprite("w64x32.png"), sprite("missing.png"), S(), sprite("w8.png") }
    kept[5] = SLB.copy(kept[1])
    kept[4]:unload()
    probe = setmetatable({}, { __gc = function()
      print("closing, target readable:", (pcall(qmtest.nonblack))) end })
    steps[1] = function() kept[5]:render() print(box()) end
  )");
#ifndef __SANITIZE_ADDRESS__ /* an AddressSanitizer build watches by itself */
  options.wrapper = {"valgrind", "-q", "--error-exitcode=99"};
#endif
  options.timeoutSeconds = 240;
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::withoutFps(run.out),
            shown("0 0 31 15\nclosing, target readable:\ttrue\n"));
}

} // namespace
