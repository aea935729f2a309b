/* With no sound server the player falls back to its silent stand-in; the
   sound library's probing on the way there must leave standard error empty,
   and the show still runs on a moving clock. */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

/* Quits once the clock has moved 300 ms: the stand-in plays in real time. */
const char *const CLOCK_MOVES_SCRIPT = R"(
  local qmtest = require "qmtest"
  r = SLB.demo.Renderer()
  local done = false
  function onFrame(r)
    if not done and r:time() >= 300 then
      done = true
      print("clock moved")
      qmtest.quit()
    end
  end
  function onBeat() end
  function onBeat16() end
)";

struct DriverCase {
  const char *name;
  const char *driver; /* SDL_AUDIODRIVER, or nullptr for SDL's own choice */
};

class AudioConsole : public testing::TestWithParam<DriverCase> {};

TEST_P(AudioConsole, NoSoundServerLeavesStandardErrorEmpty) {
  e2e::Options options;
  options.script = CLOCK_MOVES_SCRIPT;
  if (GetParam().driver)
    options.env.push_back({"SDL_AUDIODRIVER", GetParam().driver});
  else
    options.unset.push_back("SDL_AUDIODRIVER");
  /* No server, whatever runs on this machine: PulseAudio (and ALSA's pulse
     plugin) look here and find nothing. */
  options.env.push_back({"PULSE_SERVER", "unix:/nonexistent/quavermoth-test"});
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\nclock moved\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, AudioConsole,
                         testing::Values(DriverCase{"SdlChooses", nullptr},
                                         DriverCase{"Alsa", "alsa"},
                                         DriverCase{"PulseAudio", "pulseaudio"}),
                         [](const testing::TestParamInfo<DriverCase> &info) {
                           return info.param.name;
                         });

} // namespace
