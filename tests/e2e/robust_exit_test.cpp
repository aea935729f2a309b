/* os.exit, wherever a script calls it: the run leaves by the normal way out
   (every object destroyed once, "destroyed renderer" written) with the status
   the script asked for, and no pcall of the script can stop it. The sanitizer
   pass runs these with the leak check on. */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

const std::string RENDERER = "local qmtest = require 'qmtest'\n"
                             "r = SLB.demo.Renderer()\n";
const std::string STUBS = "function onFrame() end\n"
                          "function onBeat() end\n"
                          "function onBeat16() end\n";
const std::string ENDED = "GO!created renderer\ndestroyed renderer\n";

struct ExitCase {
  const char *name;
  std::string script; /* after RENDERER; ends the run with os.exit only */
  std::string out;    /* without the frame-rate lines */
  int status;
};

void PrintTo(const ExitCase &c, std::ostream *os) { *os << c.name; }

class RobustExit : public testing::TestWithParam<ExitCase> {};

TEST_P(RobustExit, LeavesByTheNormalWayOut) {
  const ExitCase &c = GetParam();
  e2e::Options options;
  options.script = RENDERER + c.script;
  options.timeoutSeconds = 30;
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(e2e::withoutFps(run.out), c.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RobustExit,
    testing::Values(
        ExitCase{"InOnFrame", STUBS + "function onFrame() os.exit(3) end\n", ENDED, 3},
        ExitCase{"InOnFrameClosingTheState",
                 STUBS + "function onFrame() os.exit(5, true) end\n", ENDED, 5},
        ExitCase{"AtTheTopLevel", STUBS + "os.exit(6)\nprint('after')\n", ENDED, 6},
        ExitCase{"AtTheTopLevelClosingTheState", STUBS + "os.exit(7, true)\n", ENDED, 7},
        /* onBeat16 is due in the same frame as the first onBeat, which ends it */
        ExitCase{"InOnBeat",
                 STUBS + "function onBeat() leaving = true os.exit(false) end\n"
                         "function onBeat16() if leaving then print('after') end end\n",
                 ENDED, 1},
        ExitCase{"FinaliserInACallbacksCollection",
                 STUBS + "function onFrame()\n"
                         "  setmetatable({}, {__gc = function() os.exit(8) end})\n"
                         "  collectgarbage()\n"
                         "  print('after')\n"
                         "end\n",
                 ENDED, 8},
        ExitCase{"FromAFinaliserClosingTheState",
                 STUBS + "function onFrame()\n"
                         "  setmetatable({}, {__gc = function() os.exit(9, true) end})\n"
                         "  collectgarbage()\n"
                         "end\n",
                 ENDED, 9},
        /* The renderer the callback holds dies after the call, then the run ends. */
        ExitCase{"WhileCallbackRendererIsCollected",
                 STUBS + "function onFrame() r = nil collectgarbage() os.exit(4) end\n",
                 ENDED, 4},
        ExitCase{"InTheLookupOfACallback",
                 "setmetatable(_G, {__index = function(t, k) os.exit(21) end})\n", ENDED,
                 21},
        /* A finaliser that runs while the state closes at shutdown. */
        ExitCase{"FromAFinaliserAtShutdown",
                 STUBS + "a = setmetatable({}, {__gc = function() print('a') end})\n"
                         "b = setmetatable({}, {__gc = function() os.exit(17) end})\n"
                         "function onFrame() qmtest.quit() end\n",
                 "GO!created renderer\na\ndestroyed renderer\n", 17}),
    [](const testing::TestParamInfo<ExitCase> &info) { return info.param.name; });

/* The script's own protected calls cannot keep it running. */
INSTANTIATE_TEST_SUITE_P(
    Caught, RobustExit,
    testing::Values(
        ExitCase{"ByPcall",
                 STUBS +
                     "function onFrame() print(pcall(os.exit, 10)) print('after') end\n",
                 ENDED, 10},
        ExitCase{"ByALoopOfPcalls",
                 STUBS + "function onFrame() while true do pcall(os.exit, 11) end end\n",
                 ENDED, 11},
        /* Its message handler still sees the error once: Lua runs it with
           hooks off when the error comes from a hook. */
        ExitCase{"ByXpcall",
                 STUBS +
                     "function onFrame()\n"
                     "  xpcall(os.exit, function(e) print('handler') return e end, 12)\n"
                     "  print('after')\n"
                     "end\n",
                 "GO!created renderer\nhandler\ndestroyed renderer\n", 12},
        ExitCase{"ByACoroutine",
                 STUBS +
                     "function onFrame()\n"
                     "  coroutine.resume(coroutine.create(function() os.exit(13) end))\n"
                     "  print('after')\n"
                     "end\n",
                 ENDED, 13},
        ExitCase{"ByPcallAtTheTopLevel", STUBS + "pcall(os.exit, 14)\nprint('after')\n",
                 ENDED, 14}),
    [](const testing::TestParamInfo<ExitCase> &info) { return info.param.name; });

/* The shutdown is the normal one: finalisers run, and objects they make
   while the state closes are refused, so none is left behind. */
INSTANTIATE_TEST_SUITE_P(
    Shutdown, RobustExit,
    testing::Values(
        ExitCase{
            "RunsTheFinalisers",
            STUBS +
                "keep = setmetatable({}, {__gc = function() print('finalised') end})\n"
                "s = SLB.demo.Sprite()\n"
                "function onFrame() os.exit(15) end\n",
            "GO!created renderer\nfinalised\ndestroyed renderer\n", 15},
        ExitCase{"RefusesObjectsMadeByFinalisers",
                 STUBS + "keep = setmetatable({}, {__gc = function()\n"
                         "  late = SLB.demo.Sprite() print('made')\n"
                         "end})\n"
                         "function onFrame() os.exit(16, true) end\n",
                 ENDED, 16}),
    [](const testing::TestParamInfo<ExitCase> &info) { return info.param.name; });

/* ---- the status, as Lua reads the argument ---- */

struct StatusCase {
  const char *name;
  const char *arguments;
  int status;
};

void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

class RobustExitStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(RobustExitStatus, IsTheOneAskedFor) {
  const StatusCase &c = GetParam();
  e2e::Options options;
  options.script =
      RENDERER + STUBS + "function onFrame() os.exit(" + c.arguments + ") end\n";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out), ENDED);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RobustExitStatus,
    testing::Values(StatusCase{"None", "", 0}, StatusCase{"Nil", "nil", 0},
                    StatusCase{"True", "true", 0}, StatusCase{"False", "false", 1},
                    StatusCase{"Two", "2", 2}, StatusCase{"Fraction", "2.9", 2},
                    StatusCase{"NumericString", "'4'", 4},
                    StatusCase{"AboveAByte", "256 + 3", 3},
                    StatusCase{"MinusOne", "-1", 255},
                    StatusCase{"BeyondAnInt", "2^40 + 5", 5}),
    [](const testing::TestParamInfo<StatusCase> &info) { return info.param.name; });

/* An argument that names no status is an error of the call, not an exit. */
TEST(RobustExitStatus, AnArgumentThatIsNoNumberIsAnError) {
  for (const char *argument : {"'x'", "0/0", "math.huge"}) {
    e2e::Options options;
    options.script =
        RENDERER + STUBS + "function onFrame() os.exit(" + argument + ") end\n";
    e2e::Run run = e2e::runPlayer(options);
    std::string expected = argument[0] == '\''
                               ? "bad argument #1 to 'exit' (number expected, got string)"
                               : "bad argument #1 to 'exit' (number has no integer "
                                 "representation)";
    EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\n") << argument;
    std::string head =
        reports::critical(1090, reports::report("skript.lua:6: " + expected));
    EXPECT_EQ(run.err.substr(0, head.size()), head);
    EXPECT_EQ(run.status, 129) << argument;
  }
}

} // namespace
