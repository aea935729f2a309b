/* Images as a demo maker might leave them. A file that does not decode leaves
   the sprite empty (its earlier image gone), says nothing and lets the script
   go on; odd sizes load and draw like any image. */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "harness.h"
#include "robust_inputs.h"

namespace {

/* Loads a good 8x8 image, then the case's file over it; draws in frame 2,
   reloads the good image and draws again in frame 3. */
const char *const SCRIPT = R"(
  local qmtest = require "qmtest"
  r = SLB.demo.Renderer()
  local s = SLB.demo.Sprite()
  s:setPosRotScaleAlpha(960, 540, 0, %s, 1)
  s:load("good.png")
  s:load("image")
  print("script goes on")
  local function report()
    local x0, y0, x1, y1 = qmtest.bounds()
    if x0 then print(qmtest.nonblack() .. " pixels, " .. x0 .. " " .. y0 .. " " .. x1 .. " " .. y1)
    else print("nothing drawn") end
  end
  local frame = 0
  function onFrame()
    frame = frame + 1
    if frame == 2 then
      s:render() report()
      s:setPosRotScaleAlpha(960, 540, 0, 1, 1)
      s:load("good.png")
    elseif frame == 3 then
      s:render() report()
      qmtest.quit()
    end
  end
  function onBeat() end
  function onBeat16() end
)";

struct ImageCase {
  const char *name;
  bool present; /* false: the file named "image" does not exist */
  std::string (*bytes)();
  const char *scale;
  const char *drawn; /* the first report */
};

void PrintTo(const ImageCase &c, std::ostream *os) { *os << c.name; }

class RobustImage : public testing::TestWithParam<ImageCase> {};

TEST_P(RobustImage, LoadsOrLeavesTheSpriteEmpty) {
  const ImageCase &c = GetParam();
  char script[4096];
  std::snprintf(script, sizeof script, SCRIPT, c.scale);
  e2e::Options options;
  options.script = script;
  options.copies["good.png"] = "white_8x8.png";
  if (c.present)
    options.files["image"] = c.bytes();
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out),
            std::string("GO!created renderer\nscript goes on\n") + c.drawn +
                "\n64 pixels, 956 536 963 543\n" + "destroyed renderer\n");
  /* libpng, inside the image library, names what it found broken. */
  EXPECT_TRUE(std::regex_match(run.err, std::regex("(libpng error: [^\n]*\n)?")))
      << run.err;
  EXPECT_EQ(run.status, 0);
}

std::string cut(const std::string &bytes, size_t numerator, size_t denominator) {
  return bytes.substr(0, bytes.size() * numerator / denominator);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RobustImage,
    testing::Values(
        ImageCase{"Missing", false, nullptr, "1", "nothing drawn"},
        ImageCase{"Empty", true, [] { return std::string(); }, "1", "nothing drawn"},
        ImageCase{"TruncatedPng", true,
                  [] { return cut(robust::fixtureBytes("halves_64x32.png"), 3, 4); }, "1",
                  "nothing drawn"},
        ImageCase{"PngHeaderOnly", true,
                  [] { return robust::fixtureBytes("white_8x8.png").substr(0, 8); }, "1",
                  "nothing drawn"},
        ImageCase{"TruncatedBmp", true,
                  [] { return cut(robust::whiteRleBmp(8192, 8192), 1, 2); }, "1",
                  "nothing drawn"},
        ImageCase{"NotAnImage", true,
                  [] { return std::string("-- a script, not pixels\nprint('hi')\n"); },
                  "1", "nothing drawn"},
        ImageCase{"RandomBytes", true, [] { return robust::randomBytes(4096, 7); }, "1",
                  "nothing drawn"},
        ImageCase{"OnePixel", true, [] { return robust::fixtureBytes("white_1x1.png"); },
                  "1", "1 pixels, 959 539 959 539"},
        ImageCase{"OnePixelBmp", true, [] { return robust::whiteRleBmp(1, 1); }, "1",
                  "1 pixels, 959 539 959 539"},
        /* Headers that declare more than any texture can hold (16384 a side on
           the software renderer) are refused before decoding: at once, and
           without the gigabytes the decoder would set out to allocate. */
        ImageCase{"PngDeclaring30000Square", true,
                  [] { return robust::fixtureBytes("declares_30000x30000.png"); }, "1",
                  "nothing drawn"},
        ImageCase{"BmpDeclaring30000Square", true,
                  [] {
                    std::string bmp = robust::whiteRleBmp(30000, 1);
                    std::string height;
                    robust::putLE(height, 30000, 4);
                    return bmp.replace(22, 4, height);
                  },
                  "1", "nothing drawn"},
        ImageCase{"BmpWiderThanAnyTexture", true,
                  [] { return robust::whiteRleBmp(16385, 8); }, "1", "nothing drawn"},
        /* Bigger than the window: it covers all of it. */
        ImageCase{"Huge", true, [] { return robust::whiteRleBmp(8192, 8192); }, "1",
                  "2073600 pixels, 0 0 1919 1079"},
        ImageCase{"HugeScaledDown", true, [] { return robust::whiteRleBmp(8192, 8192); },
                  "0.125", "1048576 pixels, 448 28 1471 1051"}),
    [](const testing::TestParamInfo<ImageCase> &info) { return info.param.name; });

/* An image path that is not a regular file fails the load at once: nothing
   opens a FIFO, which would wait for a writer for ever. */
class RobustImagePath : public testing::TestWithParam<robust::NotRegularCase> {};

TEST_P(RobustImagePath, FailsAtOnce) {
  char script[4096];
  std::snprintf(script, sizeof script, SCRIPT, "1");
  e2e::Options options;
  options.script = script;
  options.copies["good.png"] = "white_8x8.png";
  options.wrapper = robust::madeFirst(GetParam());
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\nscript goes on\nnothing drawn\n"
            "64 pixels, 956 536 963 543\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

INSTANTIATE_TEST_SUITE_P(NotRegularFiles, RobustImagePath,
                         testing::ValuesIn(robust::notRegularFiles("image")),
                         robust::caseName);

} // namespace
