/* The player on real sound servers, each started privately for the run: its
   music plays on a stream of its own, the clock moves, and neither the
   servers' libraries nor anything else writes to standard error. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/servers/sound_server.h"
#include "harness.h"

namespace {

/* Says when the clock has moved 300 ms, and quits once the file "seen"
   appears. */
const char *const CLOCK_MOVES_SCRIPT = R"(
  local qmtest = require "qmtest"
  r = SLB.demo.Renderer()
  local moved, quitting = false, false
  function onFrame(r)
    if not moved and r:time() >= 300 then
      moved = true
      print("clock moved")
    elseif moved and not quitting and io.open("seen") then
      quitting = true
      qmtest.quit()
    end
  end
  function onBeat() end
  function onBeat16() end
)";

struct ServerCase {
  const char *name;
  const char *server; /* what sound_server.sh starts */
  const char *driver; /* SDL_AUDIODRIVER */
};

void PrintTo(const ServerCase &c, std::ostream *out) { *out << c.name; }

class PlayerOnSoundServer : public testing::TestWithParam<ServerCase> {};

TEST_P(PlayerOnSoundServer, PlaysAndSaysNothingOnStderr) {
  SoundServer server(GetParam().server);
  if (!server.up())
    GTEST_SKIP() << "no " << GetParam().server << " server here: " << server.whyNot();
  e2e::Options options;
  options.script = CLOCK_MOVES_SCRIPT;
  options.env = server.env();
  options.env.push_back({"SDL_AUDIODRIVER", GetParam().driver});
  /* While the clock moves, the server has the player's stream. */
  server.useHere();
  bool playing = false;
  options.steps.push_back({"clock moved", [&](const std::string &dir) {
                             playing =
                                 std::system("pactl list sink-inputs | grep -q "
                                             "'application.name = \"Quavermoth\"'") == 0;
                             e2e::writeFile(dir + "/seen", "");
                           }});
  e2e::Run run = e2e::runPlayer(options);
  for (const auto &variable : server.env())
    unsetenv(variable.first.c_str());
  EXPECT_TRUE(playing) << "no stream of the player's on the server";
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\nclock moved\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PlayerOnSoundServer,
    testing::Values(ServerCase{"PulseAudio", "pulseaudio", "pulseaudio"},
                    ServerCase{"PipeWirePulse", "pipewire", "pulseaudio"},
                    ServerCase{"PipeWire", "pipewire", "pipewire"}),
    [](const testing::TestParamInfo<ServerCase> &info) { return info.param.name; });

} // namespace
