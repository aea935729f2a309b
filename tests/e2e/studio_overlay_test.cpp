/* The overlay keeps up whatever it is given to show: the studio answers as
   quickly with a megabyte error line and thousands of warnings on screen. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "studio_harness.h"

namespace {

/* 2000 images that do not load (far more than the overlay shows; the bench
   takes 10 000), the first with a 100 KB name; the show says when its first
   frames are drawn and quits 30 frames after a "go" file appears. */
const std::string warnedShow = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local s = SLB.demo.Sprite()
s:load(("n"):rep(100000) .. ".png")
for i = 1, 1999 do s:load("missing/" .. i .. ".png") end
local frames, goAt = 0, nil
function onFrame()
  frames = frames + 1
  if frames == 3 then print("warned") qmtest.flush() end
  if not goAt and io.open("go") then goAt = frames print("go") qmtest.flush() end
  if goAt and frames == goAt + 30 then qmtest.escape() end
end
function onBeat() end
function onBeat16() end
)";

const std::string hugeError = "error(('x'):rep(2^20))\n";

TEST(StudioOverlay, AMegabyteErrorAndThousandsOfWarningsDoNotFreezeIt) {
  e2e::Options player;
  player.script = hugeError;
  std::string report = e2e::runPlayer(player).err;
  ASSERT_GT(report.size(), 1u << 20);
  if (report.back() != '\n')
    report += '\n';

  e2e::Options options;
  options.script = warnedShow;
  options.steps = {
      {"warned",
       [](const std::string &dir) {
         e2e::saveFile(dir + "/skript.lua", hugeError, e2e::SaveStyle::RenameOver);
       }},
      {"failed after", [](const std::string &dir) { e2e::writeFile(dir + "/go", ""); }}};
  e2e::Run run = e2e::runStudio(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(std::regex_match(
      e2e::withoutFps(run.out),
      std::regex("GO!created renderer\nwarned\nreload of skript.lua failed after [0-9]+ "
                 "ms: the last good script goes on\ngo\ndestroyed renderer\n")))
      << run.out;
  std::string warnings = "quavermoth-studio: image \"" + std::string(100000, 'n') +
                         ".png\" did not load: File name too long\n";
  for (int i = 1; i <= 1999; i++)
    warnings += "quavermoth-studio: image \"missing/" + std::to_string(i) +
                ".png\" did not load: No such file or directory\n";
  EXPECT_TRUE(run.err == warnings + report) << run.err.substr(0, 200);
  EXPECT_EQ(run.status, 0);
}

} // namespace
