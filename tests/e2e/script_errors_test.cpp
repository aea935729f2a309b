/* Every critical error of the script host, through the real binary: the exact
   report on standard error, what reached standard output, status 129. */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

using reports::critical;
using reports::lineCount;
using reports::report;

/* The callbacks a script needs to run frames; each case adds what it tests. */
const std::string CALLBACKS = "function onFrame() end\n"
                              "function onBeat() end\n"
                              "function onBeat16() end\n";

// One scripted failure: name labels the test instance and its printout, hasScript false starts the
// player with no script file at all, out is compared only after withoutFps drops the frame-rate
// lines, and err must equal the whole of standard error.
struct ErrorCase {
  const char *name;
  bool hasScript;
  std::string script;
  std::string out; /* without the frame-rate lines */
  std::string err;
};

// Google Test prints a failing parameter with this, so the case shows as its name instead of a
// byte dump of the struct.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

class ScriptErrors : public testing::TestWithParam<ErrorCase> {};

// Every case must end on its own with status 129, not by the harness's timeout; standard error
// must match byte for byte, and standard output up to the failure shows what ran before it.
TEST_P(ScriptErrors, EndTheRunWithTheExactReport) {
  const ErrorCase &c = GetParam();
  e2e::Options options;
  options.hasScript = c.hasScript;
  options.script = c.script;
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(e2e::withoutFps(run.out), c.out);
  EXPECT_EQ(run.status, 129);
  EXPECT_FALSE(run.timedOut);
}

// "GO!" leads every expected output, and prints made before the failure follow it. Failures while
// the script loads carry 1696, errors raised inside a callback carry 1090, and a missing or
// non-function callback carries 1043. A callable table counts as missing, and so does a global
// lookup that raises, whose own message is reported. In MissingOnBeat, onBeat16 runs once before
// the report, and in ErrorInOnFrame the later onFrame replaces the one in CALLBACKS, so 'never'
// must not appear.
const ErrorCase ERROR_CASES[] = {
    {"MissingFile", false, "", "GO!",
     critical(1696, "cannot open skript.lua: No such file or directory")},
    {"SyntaxError", true, "print('x')\nx = = 1\n", "GO!",
     critical(1696, "skript.lua:2: unexpected symbol near '='")},
    {"TopLevelError", true,
     "print('before')\n"
     "local function fail() error('at the top') end\n"
     "fail()\n",
     "GO!before\n",
     critical(1696, report("skript.lua:2: at the top",
                           "\t [ 0 (C) ] \n"
                           "\t [ 1 (C) ]  @ error(global)\n"
                           "\t [ 2 (Lua) ] skript.lua:2 @ fail(local)\n"
                           "\t [ 3 (main) ] skript.lua:3\n"))},
    {"TopLevelRuntimeError", true, "local t = nil\nprint(t.x)\n", "GO!",
     /* Lua names the handler's level by the failed operation */
     critical(1696, report("skript.lua:2: attempt to index local 't' (a nil value)",
                           "\t [ 0 (C) ]  @ __index(metamethod)\n"
                           "\t [ 1 (main) ] skript.lua:2\n"))},
    {"TostringMustReturnAString", true,
     "tostring = function() return {} end\n"
     "print(1)\n",
     "GO!",
     critical(1696, report("skript.lua:2: 'tostring' must return a string to 'print'",
                           "\t [ 0 (C) ] \n"
                           "\t [ 1 (C) ]  @ print(global)\n"
                           "\t [ 2 (main) ] skript.lua:2\n"))},
    {"MissingOnFrame", true,
     "r = SLB.demo.Renderer()\n"
     "function onBeat() end\n"
     "function onBeat16() end\n",
     "GO!created renderer\n",
     critical(1043, "No Lua function was found at the index you provided.")},
    {"OnFrameIsACallableTable", true,
     "r = SLB.demo.Renderer()\n"
     "onFrame = setmetatable({}, {__call = function() end})\n"
     "function onBeat() end\n"
     "function onBeat16() end\n",
     "GO!created renderer\n",
     critical(1043, "No Lua function was found at the index you provided.")},
    {"MissingOnBeat16", true,
     "r = SLB.demo.Renderer()\n"
     "function onFrame() end\n"
     "function onBeat() end\n",
     "GO!created renderer\n",
     critical(1043, "No Lua function was found at the index you provided.")},
    {"MissingOnBeat", true,
     "r = SLB.demo.Renderer()\n"
     "function onFrame() end\n"
     "function onBeat16() if not said then said = true print('sixteenth') end end\n",
     "GO!created renderer\nsixteenth\n",
     critical(1043, "No Lua function was found at the index you provided.")},
    {"ErrorInOnFrame", true,
     "r = SLB.demo.Renderer()\n" + CALLBACKS +
         "function onFrame(v)\n"
         "  error('in a frame')\n"
         "end\n"
         "function onBeat() print('never') end\n",
     "GO!created renderer\n",
     critical(1090, report("skript.lua:6: in a frame", "\t [ 0 (C) ] \n"
                                                       "\t [ 1 (C) ]  @ error(global)\n"
                                                       "\t [ 2 (Lua) ] skript.lua:6\n"))},
    {"ErrorInOnBeat16", true,
     "r = SLB.demo.Renderer()\n" + CALLBACKS +
         "function onBeat16(v) local x = v:getFFT(256) end\n",
     "GO!created renderer\n",
     critical(1090, report("skript.lua:5: getFFT: index 256 is outside 0..255",
                           "\t [ 0 (C) ] \n"
                           "\t [ 1 (C) ]  @ getFFT(method)\n"
                           "\t [ 2 (Lua) ] skript.lua:5\n"))},
    {"ErrorValueIsATable", true,
     "r = SLB.demo.Renderer()\n" + CALLBACKS + "function onFrame() error({}) end\n",
     "GO!created renderer\n",
     critical(1090, report("(error object is a table value)",
                           "\t [ 0 (C) ] \n"
                           "\t [ 1 (C) ]  @ error(global)\n"
                           "\t [ 2 (Lua) ] skript.lua:5\n"))},
    {"GlobalMetatableRaises", true,
     "r = SLB.demo.Renderer()\n"
     "setmetatable(_G, {__index = function(t, k) error('no global ' .. k) end})\n",
     "GO!created renderer\n", critical(1043, "skript.lua:2: no global onFrame")},
};

// The generated name becomes the test's suffix, so each case name must be unique and contain only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Critical, ScriptErrors, testing::ValuesIn(ERROR_CASES),
                         [](const testing::TestParamInfo<ErrorCase> &info) {
                           return std::string(info.param.name);
                         });

// Unbounded recursion from onFrame must end in a report cut in the middle. Only its start is
// compared exactly, and the rest is checked by its line count and by fragments.
TEST(ScriptErrors, StackOverflowReportsTheFirstAndLastLevels) {
  e2e::Options options;
  options.script = "r = SLB.demo.Renderer()\n" + CALLBACKS +
                   "local function dive() return 1 + dive() end\n"
                   "function onFrame() dive() end\n";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.status, 129);
  // The first two levels are both dive, one in C and one in Lua, because the overflow is raised
  // inside the call itself.
  std::string head =
      critical(1090, report("skript.lua:5: stack overflow",
                            "\t [ 0 (C) ]  @ dive(upvalue)\n"
                            "\t [ 1 (Lua) ] skript.lua:5 @ dive(upvalue)\n"));
  // The report is too long to spell out, so only its leading part, as long as head, must match.
  EXPECT_EQ(run.err.substr(0, head.size()), head);
  // 12 and 1 match levels 0 to 11 and the ellipsis line that the search below checks; 5 and 10 are
  // the rest of the report, 28 lines in all.
  EXPECT_EQ(lineCount(run.err), 5 + 12 + 1 + 10);
  EXPECT_NE(run.err.find("\t [ 11 (Lua) ] skript.lua:5 @ dive(upvalue)\n\t...\n"),
            std::string::npos);
  // The level that called dive from onFrame must still be listed after the cut; on failure the
  // whole of standard error is printed.
  EXPECT_NE(run.err.find(" (Lua) ] skript.lua:6\n"), std::string::npos) << run.err;
}

} // namespace
