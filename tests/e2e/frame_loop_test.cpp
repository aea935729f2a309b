/* The window, the frame loop and its ending, through the real binary. */
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>

#include "harness.h"

namespace {

TEST(FrameLoop, ReportsAVideoStartThatFails) {
  e2e::Options options;
  options.script = "print('never runs')\n";
  options.env = {{"SDL_VIDEODRIVER", "no-such-driver"}};
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.out, "GO!could not init SDL\nno-such-driver not available");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
}

TEST(FrameLoop, RunsWithoutAnyScriptCallWhenNoRendererExists) {
  /* Without a renderer nothing can push the quit: the run must be killed,
     having printed only its start and frame-rate lines. */
  e2e::Options options;
  /* stdout unbuffered, so the kill loses nothing */
  options.script = "io.stdout:setvbuf('no') print('top level')\n";
  options.timeoutSeconds = 4;
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_TRUE(run.timedOut);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!top level\n");
  EXPECT_NE(run.out.find("FPS: "), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(FrameLoop, WritesEachLineToAPipeAsItHappens) {
  /* Standard output is a pipe here: the lines must be read while the
     player still runs, since the kill once two frame-rate lines are in
     loses any buffered rest. */
  e2e::Options options;
  options.script = "print('top level')\n";
  options.steps = {
      {"FPS: ", [](const std::string &) {}},
      {"FPS: ", [](const std::string &) { kill(e2e::runningPid(), SIGKILL); }}};
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!top level\n");
  EXPECT_TRUE(std::regex_search(run.out, std::regex("\nFPS: [0-9]+\nFPS: [0-9]+\n")))
      << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(FrameLoop, PrintsAFrameRateLineEverySecond) {
  e2e::Options options;
  options.script = R"(
    local qmtest = require "qmtest"
    r = SLB.demo.Renderer()
    -- a slow start-up: the first frame finds the reference tick behind
    while qmtest.ticks() < 1100 do end
    function onFrame()
      if qmtest.ticks() > 3300 then qmtest.escape() end
    end
    function onBeat() end
    function onBeat16() end
  )";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      run.out, match,
      std::regex(
          "GO!created renderer\nFPS: 0\n(FPS: [1-9][0-9]*\n){2,}destroyed renderer\n")))
      << run.out;
}

/* A show that prints its frame number from frame 20 on and runs `step`
   (which sees the count n) in every onFrame. */
static std::string countingFrames(const std::string &step) {
  return "local qmtest = require 'qmtest'\n"
         "r = SLB.demo.Renderer()\n"
         "local n = 0\n"
         "function onFrame()\n"
         "  n = n + 1\n"
         "  if n >= 20 then print(n) end\n" +
         step +
         "\nend\n"
         "function onBeat() end\n"
         "function onBeat16() end\n";
}

struct EndingCase {
  const char *name;
  const char *push; /* Lua that queues the event under test */
  bool ends;
};

void PrintTo(const EndingCase &c, std::ostream *os) { *os << c.name; }

class FrameLoopEnding : public testing::TestWithParam<EndingCase> {};

/* Events pushed in frame 20 (start-up events are worked off by then) are taken
   one per frame; a quit request still lets its own frame run. */
TEST_P(FrameLoopEnding, EndsOnlyOnEscapeOrClose) {
  const EndingCase &c = GetParam();
  e2e::Options options;
  options.script =
      countingFrames(std::string("if n == 20 then ") + c.push + " end\n" +
                     "if n == 30 then print('still running'); qmtest.quit() end");
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::string frames;
  for (int n = 20; n <= (c.ends ? 21 : 31); n++)
    frames += std::to_string(n) + "\n" + (n == 30 && !c.ends ? "still running\n" : "");
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\n" + frames + "destroyed renderer\n");
}

INSTANTIATE_TEST_SUITE_P(
    Events, FrameLoopEnding,
    testing::Values(EndingCase{"Escape", "qmtest.escape()", true},
                    EndingCase{"WindowClose", "qmtest.quit()", true},
                    EndingCase{"EscapeReleased", "qmtest.key(27, true)", false},
                    EndingCase{"OtherKey", "qmtest.key(97)", false},
                    EndingCase{"Mouse", "qmtest.mouse()", false}),
    [](const testing::TestParamInfo<EndingCase> &info) { return info.param.name; });

TEST(FrameLoop, QueuedEventsDelayTheQuitByOneFrameEach) {
  e2e::Options options;
  options.script = countingFrames("if n == 20 then qmtest.key(97); qmtest.key(97, true); "
                                  "qmtest.mouse(); qmtest.quit() end");
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.status, 0);
  /* five events ahead of the quit: frames 21-25 take them, 26 takes the quit */
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\n20\n21\n22\n23\n24\n25\n26\ndestroyed renderer\n");
}

} // namespace
