/* A script that never returns does not hang the studio: past its budget it
   fails as any broken script does, and SIGINT or SIGTERM end the studio
   whatever the script is doing. */
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>

#include "studio_harness.h"

namespace {

const std::string callbacks = "function onBeat() end\nfunction onBeat16() end\n";

/* Says when it runs, and answers a "poke" file while it still does. */
const std::string goodShow = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local said = false
function onFrame(v)
  if not said then
    said = true
    print("good show runs")
  end
  local poke = io.open("poke")
  if poke then
    poke:close()
    os.remove("poke")
    print("good show still runs")
  end
end
)" + callbacks;

const std::string quittingShow = "r = SLB.demo.Renderer()\nprint('fixed')\n"
                                 "function onFrame() require('qmtest').escape() end\n" +
                                 callbacks;

e2e::Step save(const std::string &when, const std::string &script,
               bool inStderr = false) {
  return {when,
          [script](const std::string &dir) {
            e2e::saveFile(dir + "/skript.lua", script, e2e::SaveStyle::RenameOver);
          },
          inStderr};
}

const std::string reportHead = "SLB Critical Error \\(SLB.cpp:(1696|1090)\\) -> SLB "
                               "Exception: \n-+\nLua Error:\n\t";
const std::string fixedEnd = "created renderer\nfixed\ndestroyed renderer\nreloaded "
                             "skript.lua in [0-9]+ ms\ndestroyed renderer\n";

/* The save fails after its budget and the last good state goes on: it
   still answers a poke, and a fixing save is seen. */
TEST(StudioBudget, EndsATopLevelThatNeverReturns) {
  e2e::Options options;
  options.script = goodShow;
  options.steps = {
      save("good show runs", "print('looping')\nwhile true do end\n"),
      {"failed after", [](const std::string &dir) { e2e::writeFile(dir + "/poke", ""); }},
      save("good show still runs", quittingShow)};
  e2e::Run run = e2e::runStudio(options);
  std::string out = e2e::withoutFps(run.out);
  EXPECT_TRUE(std::regex_match(
      out, std::regex("GO!created renderer\ngood show runs\nlooping\nreload of "
                      "skript.lua failed after [0-9]{5,} ms: the last good script goes "
                      "on\ngood show still runs\n" +
                      fixedEnd)))
      << out;
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex(reportHead +
                          "skript.lua took more than 10000 ms to load and run\n"
                          "Traceback:\n\t \\[ 0 \\(C\\) \\] \n\t \\[ 1 \\(main\\) \\] "
                          "skript.lua:2\n")))
      << run.err;
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

/* The callbacks of the new state are held after the budget, and the next
   save is seen. */
TEST(StudioBudget, EndsACallbackThatNeverReturns) {
  e2e::Options options;
  options.script = goodShow;
  options.steps = {save("good show runs", "r = SLB.demo.Renderer()\n"
                                          "function onFrame() while true do end end\n" +
                                              callbacks),
                   save("onFrame failed", quittingShow, true)};
  e2e::Run run = e2e::runStudio(options);
  std::string out = e2e::withoutFps(run.out);
  EXPECT_TRUE(std::regex_match(
      out, std::regex("GO!created renderer\ngood show runs\ncreated renderer\ndestroyed "
                      "renderer\nreloaded skript.lua in [0-9]+ ms\n" +
                      fixedEnd)))
      << out;
  EXPECT_TRUE(std::regex_match(
      run.err,
      std::regex(reportHead +
                 "the frame's callbacks ran for more than 2000 ms\nTraceback:\n(.|\n)*"
                 "\t \\[ 1 \\(Lua\\) \\] skript.lua:2\nquavermoth-studio: onFrame failed "
                 "at [0-9]:[0-9]{2}\\.[0-9]{3} \\(bar [0-9]+\\.[1-4]\\.[1-4]\\)\n")))
      << run.err;
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

/* A library call that runs over is not cut short, but the frame it ran in
   has failed all the same once it returns. */
TEST(StudioBudget, FailsAFrameThatReturnsPastItsBudget) {
  e2e::Options options;
  options.script = "r = SLB.demo.Renderer()\n"
                   "function onFrame() os.execute('sleep 2.2') end\n" +
                   callbacks;
  options.steps = {save("SLB Critical Error", quittingShow, true)};
  e2e::Run run = e2e::runStudio(options);
  EXPECT_TRUE(std::regex_match(e2e::withoutFps(run.out),
                               std::regex("GO!created renderer\n" + fixedEnd)))
      << run.out;
  EXPECT_EQ(run.err, "SLB Critical Error (SLB.cpp:1090) -> the frame's callbacks ran for "
                     "more than 2000 ms\n");
  EXPECT_EQ(run.status, 0);
}

e2e::Step signal(const std::string &when, int number) {
  return {when, [number](const std::string &) { kill(e2e::runningPid(), number); }};
}

/* The signal stops the script where it is; the shutdown is the normal one,
   and no report is made of the stopped script. */
TEST(StudioSignals, EndTheStudioWhateverTheScriptDoes) {
  const struct {
    const char *name;
    int signal;
    std::string script, out;
  } cases[] = {
      {"InOnFrame", SIGTERM,
       "r = SLB.demo.Renderer()\nfunction onFrame() print('stuck') while true do end "
       "end\n" +
           callbacks,
       "GO!created renderer\nstuck\ndestroyed renderer\n"},
      {"AtTheTopLevel", SIGINT,
       "r = SLB.demo.Renderer()\nprint('stuck')\nwhile true do end\n",
       "GO!created renderer\nstuck\ndestroyed renderer\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Options options;
    options.script = c.script;
    options.steps = {signal("stuck\n", c.signal)};
    e2e::Run run = e2e::runStudio(options);
    EXPECT_EQ(e2e::withoutFps(run.out), c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.timedOut);
  }
}

/* A finaliser runs with no script checks: the studio ends all the same,
   its output written. */
TEST(StudioSignals, EndAStudioThatCannotStopItsScript) {
  e2e::Options options;
  options.script = "r = SLB.demo.Renderer()\n"
                   "function onFrame()\n"
                   "  setmetatable({}, {__gc = function() print('stuck') while true do "
                   "end end})\n"
                   "  collectgarbage()\n"
                   "end\n" +
                   callbacks;
  options.steps = {signal("stuck\n", SIGTERM)};
  e2e::Run run = e2e::runStudio(options);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\nstuck\n");
  EXPECT_EQ(run.err, "quavermoth-studio: SIGTERM: the shutdown did not finish within "
                     "750 ms; ending now\n");
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_FALSE(run.timedOut);
}

/* As the player's: each line reaches a pipe as it is written. The run is
   killed once two frame-rate lines are in, which it could not be with any
   of it held back. */
TEST(StudioOutput, WritesEachLineToAPipeAsItHappens) {
  e2e::Options options;
  options.script = "r = SLB.demo.Renderer()\nprint('top level')\n"
                   "function onFrame() end\n" +
                   callbacks;
  options.steps = {{"FPS: ", [](const std::string &) {}}, signal("FPS: ", SIGKILL)};
  e2e::Run run = e2e::runStudio(options);
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\ntop level\n");
  EXPECT_EQ(run.err, "");
}

} // namespace
