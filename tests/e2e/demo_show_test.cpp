/* The bundled show, run headless from a copy of demo/: it draws on the beats
   and ends cleanly on Escape. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "harness.h"

namespace {

std::string demoFile(const char *name) {
  return e2e::sourceFile(std::string("demo/") + name);
}

/* Appended to the show: on each of its first three beats, after the show's own
   onBeat has drawn, count the lit pixels; then press Escape. */
const char *const DRIVER = R"(
local qmtest = require "qmtest"
local showBeat = onBeat
local beats, lit = 0, 0
function onBeat(r)
  showBeat(r)
  beats = beats + 1
  if qmtest.nonblack() > 1920 * 1080 / 10 then lit = lit + 1 end
  if beats == 3 then
    print(("beats %d, lit %d"):format(beats, lit))
    qmtest.escape()
    onBeat = function() end -- the frame that takes the Escape logs nothing more
  end
end
)";

TEST(DemoShow, DrawsOnTheBeatsAndEndsOnEscape) {
  std::string show = demoFile("skript.lua");
  ASSERT_FALSE(show.empty());
  e2e::Options options;
  options.script = show + DRIVER;
  options.music = "";
  /* the show's images and music, as the README's demo command finds them */
  options.wrapper = {"/bin/sh", "-c",
                     "cp -R '" QM_SOURCE_DIR "/demo/images' '" QM_SOURCE_DIR
                     "/demo/lowrider.mp3' . && exec \"$0\""};
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  /* On a slow machine (a sanitizer build) frames may merge beats, so the third
     onBeat can come at beat 4, which the show logs as the start of bar 1. */
  EXPECT_TRUE(
      std::regex_match(e2e::withoutFps(run.out),
                       std::regex("GO!created renderer\n"
                                  "Quavermoth: demo::Sprites loaded, dancing at 100 "
                                  "beats a minute\n"
                                  "(bar 1\n)?beats 3, lit 3\n"
                                  "destroyed renderer\n")))
      << run.out;
}

} // namespace
