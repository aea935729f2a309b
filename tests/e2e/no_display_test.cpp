/* With no display (a server, a container, an SSH session), the player and the
   studio end at once with the start-up failure report; a driver asked for by
   name still runs, and the offscreen one keeps its memory bounded. */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "robust_inputs.h"
#include "studio_harness.h"

namespace {

struct Program {
  const char *name;
  e2e::Run (*run)(const e2e::Options &);
};

void PrintTo(const Program &p, std::ostream *os) { *os << p.name; }

e2e::Run player(const e2e::Options &options) { return e2e::runPlayer(options); }
e2e::Run studio(const e2e::Options &options) { return e2e::runStudio(options); }

/* No display of any kind; libwayland complains on standard error without a
   runtime folder, as no login session would leave it. */
e2e::Options withoutDisplay() {
  e2e::Options options;
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  options.env = {{"XDG_RUNTIME_DIR", testing::TempDir()}};
  options.timeoutSeconds = 30;
  return options;
}

bool hasDrmDevice() {
  struct stat st;
  return stat("/dev/dri", &st) == 0;
}

class NoDisplay : public testing::TestWithParam<Program> {};

TEST_P(NoDisplay, EndsWithTheStartupFailureReport) {
  if (hasDrmDevice())
    GTEST_SKIP() << "a DRM device is here: its console may be a display";
  e2e::Options options = withoutDisplay();
  options.script =
      "r = SLB.demo.Renderer()\n"
      "function onFrame() end function onBeat() end function onBeat16() end\n";
  e2e::Run run = GetParam().run(options);
  EXPECT_EQ(run.out, "GO!could not init SDL\nx11,wayland,KMSDRM not available");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(run.timedOut);
}

/* 300 small sprites a frame, resident memory read by the script at frame 50
   and at frame 350. Frames used to pile up on offscreen GL at some 0.2 MB
   each. */
const char *const MEMORY_SCRIPT = R"lua(
local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local s = SLB.demo.Sprite()
s:load("wide.png")
local function residentKb()
  for line in io.lines("/proc/self/status") do
    local kb = line:match("^VmRSS:%s+(%d+)")
    if kb then return tonumber(kb) end
  end
end
local frame, first = 0, nil
function onFrame()
  frame = frame + 1
  for i = 1, 300 do
    s:setPosRotScaleAlpha(i * 6, 540, i, 1, 0.5)
    s:render()
  end
  if frame == 50 then first = residentKb() end
  if frame == 350 then
    local grew = (residentKb() - first) / 1024
    print(grew < 16 and "bounded" or ("grew %.0f MB"):format(grew))
    qmtest.escape()
  end
end
function onBeat() end
function onBeat16() end
)lua";

TEST_P(NoDisplay, OffscreenAskedForByNameRunsInBoundedMemory) {
  if (robust::UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory resident in its quarantine";
  e2e::Options options = withoutDisplay();
  options.unset.pop_back(); /* SDL_VIDEODRIVER, set instead */
  options.env.push_back({"SDL_VIDEODRIVER", "offscreen"});
  options.copies = {{"wide.png", "white_64x32.png"}};
  options.script = MEMORY_SCRIPT;
  e2e::Run run = GetParam().run(options);
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\nbounded\ndestroyed renderer\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

INSTANTIATE_TEST_SUITE_P(Programs, NoDisplay,
                         testing::Values(Program{"Player", player},
                                         Program{"Studio", studio}),
                         [](const testing::TestParamInfo<Program> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
