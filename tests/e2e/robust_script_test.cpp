/* Scripts that go wrong in the ways scripts do: odd error values, endless
   recursion, finalisers that fail, callbacks that are not functions, and a
   show that never makes its Renderer. Each ends the clear way: a critical
   error with exit status 129, or a normal exit. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "harness.h"

namespace {

using reports::critical;
using reports::report;

/* ---- error values of every type ---- */

struct ErrorValueCase {
  // Doubles as the gtest name suffix through the generator lambda at the end of the instantiation,
  // so each case needs a distinct name made only of letters, digits and underscores.
  const char *name;
  // Spliced verbatim between the parentheses of error(). An empty value calls error() with no
  // argument, and a trailing ", 0" passes level 0, which leaves the position off the message.
  const char *value;   /* Lua expression given to error() */
  // A std::string rather than a C string, so that it can carry an embedded zero byte;
  // StringWithZeroByte builds it with an explicit length of 3 for that reason.
  std::string message; /* the report's message line */
};

// gtest prints a parameter with this in failure output; printing only the name keeps reports short
// instead of dumping the struct's bytes.
void PrintTo(const ErrorValueCase &c, std::ostream *os) { *os << c.name; }

class RobustErrorValue : public testing::TestWithParam<ErrorValueCase> {};

TEST_P(RobustErrorValue, AtTheTopLevel) {
  const ErrorValueCase &c = GetParam();
  e2e::Options options;
  options.script =
      std::string("local qmtest = require 'qmtest'\nerror(") + c.value + ")\n";
  e2e::Run run = e2e::runPlayer(options);
  // No Renderer is made here, so nothing follows "GO!", not even a line end.
  EXPECT_EQ(run.out, "GO!");
  // Three traceback levels: the C level raising, error itself as a global, and the main chunk; the
  // critical report uses position 1696 for errors of the top-level run.
  EXPECT_EQ(run.err, critical(1696, report(c.message, "\t [ 0 (C) ] \n"
                                                      "\t [ 1 (C) ]  @ error(global)\n"
                                                      "\t [ 2 (main) ] skript.lua:2\n")));
  EXPECT_EQ(run.status, 129);
}

TEST_P(RobustErrorValue, InOnFrame) {
  const ErrorValueCase &c = GetParam();
  e2e::Options options;
  options.script = std::string("local qmtest = require 'qmtest' r = SLB.demo.Renderer()\n"
                               "function onFrame(r) error(") +
                   c.value + ") end\n";
  e2e::Run run = e2e::runPlayer(options);
  // Only the renderer's creation is printed before the error; output is compared after withoutFps,
  // so frame-rate lines do not affect it.
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\n");
  EXPECT_EQ(run.err, critical(1090, report(c.message, "\t [ 0 (C) ] \n"
                                                      "\t [ 1 (C) ]  @ error(global)\n"
                                                      "\t [ 2 (Lua) ] skript.lua:2\n")));
  EXPECT_EQ(run.status, 129);
}

// A string and the number 42 both get the "skript.lua:2: " prefix at the default level. nil and no
// argument give the same text, and a table with __tostring is still reported as a table value.
// Bound class objects and namespaces are reported as tables, while a Sprite instance and a file
// handle are userdata.
INSTANTIATE_TEST_SUITE_P(
    Values, RobustErrorValue,
    testing::Values(
        ErrorValueCase{"String", "'broken'", "skript.lua:2: broken"},
        ErrorValueCase{"StringWithoutPosition", "'broken', 0", "broken"},
        ErrorValueCase{"EmptyString", "'', 0", ""},
        ErrorValueCase{"StringWithZeroByte", "'a\\0b', 0", std::string("a\0b", 3)},
        ErrorValueCase{"Number", "42", "skript.lua:2: 42"},
        ErrorValueCase{"NumberWithoutPosition", "1.5, 0", "1.5"},
        ErrorValueCase{"Nil", "nil", "(error object is a nil value)"},
        ErrorValueCase{"NoValue", "", "(error object is a nil value)"},
        ErrorValueCase{"False", "false", "(error object is a boolean value)"},
        ErrorValueCase{"Table", "{}", "(error object is a table value)"},
        ErrorValueCase{"TableWithTostring",
                       "setmetatable({}, {__tostring = function() return 'nice' end})",
                       "(error object is a table value)"},
        ErrorValueCase{"Function", "print", "(error object is a function value)"},
        ErrorValueCase{"Coroutine", "coroutine.create(print)",
                       "(error object is a thread value)"},
        ErrorValueCase{"FileHandle", "io.stdout", "(error object is a userdata value)"},
        ErrorValueCase{"Sprite", "SLB.demo.Sprite()",
                       "(error object is a userdata value)"},
        ErrorValueCase{"ClassObject", "SLB.demo.Renderer",
                       "(error object is a table value)"},
        ErrorValueCase{"Namespace", "SLB.demo", "(error object is a table value)"}),
    [](const testing::TestParamInfo<ErrorValueCase> &info) { return info.param.name; });

/* ---- recursion without end ---- */

struct RecursionCase {
  // Used as the test name suffix by the generator lambda.
  const char *name;
  // Complete script text, without the qmtest require, so its line numbers start at the first line
  // given here.
  const char *script;
  // Position passed to critical(): 1696 for cases that fail at the top level, 1090 for the one
  // that fails inside onFrame.
  int line;
  // An ECMAScript regex that must match all the remaining text, so literal brackets, parentheses
  // and dots in the report are escaped.
  const char *pattern; /* the whole report after the message head */
};

void PrintTo(const RecursionCase &c, std::ostream *os) { *os << c.name; }

class RobustRecursion : public testing::TestWithParam<RecursionCase> {};

/* The traceback keeps its first and last levels, so the report stays short
   however deep the stack was. */
TEST_P(RobustRecursion, EndsWithABoundedReport) {
  const RecursionCase &c = GetParam();
  e2e::Options options;
  options.script = c.script;
  e2e::Run run = e2e::runPlayer(options);
  // The fixed start of the report up to where the message begins; everything after it is left to
  // the case's regex.
  std::string head = critical(c.line, reports::HEAD + "\t");
  // ASSERT stops the test when the head differs, so the regex below is never run on misaligned
  // text. Only the first 2000 characters are printed, so a runaway report stays readable.
  ASSERT_EQ(run.err.substr(0, head.size()), head) << run.err.substr(0, 2000);
  std::string rest = run.err.substr(head.size());
  // regex_match needs the pattern to cover the whole remainder, so any extra or missing traceback
  // line fails the case.
  EXPECT_TRUE(std::regex_match(rest, std::regex(c.pattern))) << rest;
  // The size bound checks that the traceback was cut: eleven levels after level 0, a "..." line,
  // then about ten levels before the outermost.
  EXPECT_LT(run.err.size(), 4000u);
  EXPECT_EQ(run.status, 129);
  // The run must end by Lua's own stack limit, not by the harness's time limit.
  EXPECT_FALSE(run.timedOut);
}

// For a plain Lua recursion, level 0 is the C frame that raised, and levels 1 to 11 are matched by
// exact number. After the "..." come the deepest frames, ending with the first call, where f is a
// local, and the main chunk. The gsub case alternates C and Lua frames and carries no position in
// its message. In the coroutine case each resumed level adds another "skript.lua:1: " prefix,
// hence "(...)+", and the traceback holds only four levels.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RobustRecursion,
    testing::Values(
        RecursionCase{
            "LuaFunctionAtTheTopLevel",
            "local function f(n) return 1 + f(n + 1) end\nf(1)\n", 1696,
            "skript.lua:1: stack overflow\nTraceback:\n"
            "\t \\[ 0 \\(C\\) \\]  @ f\\(upvalue\\)\n"
            "(\t \\[ ([1-9]|1[01]) \\(Lua\\) \\] skript.lua:1 @ f\\(upvalue\\)\n){11}"
            "\t...\n"
            "(\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:1 @ f\\(upvalue\\)\n){8}"
            "\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:1 @ f\\(local\\)\n"
            "\t \\[ [0-9]+ \\(main\\) \\] skript.lua:2\n"},
        RecursionCase{"LuaFunctionInOnFrame",
                      "r = SLB.demo.Renderer()\n"
                      "local function g() return 1 + g() end\n"
                      "function onFrame() g() end\n",
                      1090,
                      "skript.lua:2: stack overflow\nTraceback:\n"
                      "\t \\[ 0 \\(C\\) \\]  @ g\\(upvalue\\)\n"
                      "(\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:2 @ g\\(upvalue\\)\n){11}"
                      "\t...\n"
                      "(\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:2 @ g\\(upvalue\\)\n){9}"
                      "\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:3\n"},
        /* Metamethods and library callbacks nest C calls: Lua stops those at
           its C-stack bound. */
        RecursionCase{
            "IndexMetamethod",
            "local t = setmetatable({}, {__index = function(t, k) return t[k] end})\n"
            "local x = t.a\n",
            1696,
            "skript.lua:1: C stack overflow\nTraceback:\n"
            "\t \\[ 0 \\(C\\) \\]  @ __index\\(metamethod\\)\n"
            "(\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:1 @ __index\\(metamethod\\)\n){11}"
            "\t...\n"
            "(\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:1 @ __index\\(metamethod\\)\n){9}"
            "\t \\[ [0-9]+ \\(main\\) \\] skript.lua:2\n"},
        RecursionCase{"ThroughALibraryFunction",
                      "local function f(s) return (s:gsub('.', f)) end\nf('ab')\n", 1696,
                      "C stack overflow\nTraceback:\n"
                      "\t \\[ 0 \\(C\\) \\] \n"
                      "((\t \\[ [0-9]+ \\(C\\) \\]  @ gsub\\(method\\)\n)|"
                      "(\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:1\n)){11}"
                      "\t...\n"
                      "((\t \\[ [0-9]+ \\(C\\) \\]  @ gsub\\(method\\)\n)|"
                      "(\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:1\n)){8}"
                      "\t \\[ [0-9]+ \\(Lua\\) \\] skript.lua:1 @ f\\(local\\)\n"
                      "\t \\[ [0-9]+ \\(main\\) \\] skript.lua:2\n"},
        RecursionCase{"NestedCoroutines",
                      "local function f() coroutine.wrap(f)() end\nf()\n", 1696,
                      "(skript.lua:1: )+C stack overflow\nTraceback:\n"
                      "\t \\[ 0 \\(C\\) \\] \n"
                      "\t \\[ 1 \\(C\\) \\] \n"
                      "\t \\[ 2 \\(Lua\\) \\] skript.lua:1 @ f\\(local\\)\n"
                      "\t \\[ 3 \\(main\\) \\] skript.lua:2\n"}),
    [](const testing::TestParamInfo<RecursionCase> &info) { return info.param.name; });

/* ---- finalisers ---- */

/* At shutdown Lua runs every finaliser and drops the errors they raise; the
   ones that still use a destroyed object meet an error, not freed memory. */
TEST(RobustFinaliser, ErrorsDuringShutdownAreDropped) {
  // Finalisers run in reverse order of marking at shutdown: keep3 first while r and s still work,
  // then keep2 and keep1, whose errors leave nothing on stderr, then the renderer's destruction,
  // and keep0 last. keep0's r:log fails, so "never" is not printed.
  e2e::Options options;
  options.script = R"(
    local qmtest = require "qmtest"
    -- finalised last, after the renderer and the sprite are gone
    keep0 = setmetatable({}, {__gc = function() print("late") r:log("never") s:render() end})
    r = SLB.demo.Renderer()
    keep1 = setmetatable({}, {__gc = function() print("one") error("boom") end})
    keep2 = setmetatable({}, {__gc = function() print("two") error({}) end})
    s = SLB.demo.Sprite()
    s:load("nothing.png")
    keep3 = setmetatable({}, {__gc = function() print("three") r:log("renderer alive") s:render() end})
    function onFrame() qmtest.quit() end
    function onBeat() end
    function onBeat16() end
  )";
  // The callbacks are all functions and onFrame calls qmtest.quit, so the run ends normally and
  // the state then closes.
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(
      e2e::withoutFps(run.out),
      "GO!created renderer\nthree\nrenderer alive\ntwo\none\ndestroyed renderer\nlate\n");
  // The errors raised by keep1, keep2 and keep0 are dropped, so standard error stays empty and the
  // status stays 0.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

/* Lua frees the values that finalisers make while the state closes without
   finalising them, so such a construction is refused (the error is dropped
   with the finaliser's): every Renderer made is destroyed. */
TEST(RobustFinaliser, ObjectsMadeByFinalisersAtShutdownAreNotLeft) {
  // The finaliser tries to make a second Renderer while the state is closing.
  e2e::Options options;
  options.script = R"(
    local qmtest = require "qmtest"
    r = SLB.demo.Renderer()
    keep = setmetatable({}, {__gc = function() late = SLB.demo.Renderer() end})
    function onFrame() qmtest.quit() end
    function onBeat() end
    function onBeat16() end
  )";
  e2e::Run run = e2e::runPlayer(options);
  std::string out = e2e::withoutFps(run.out);
  // Counts every occurrence of a line in the output; searching again from at + 1 finds each match
  // once.
  auto count = [&](const std::string &line) {
    size_t n = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
      n++;
    return n;
  };
  // Compares counts instead of exact text, since the test only requires that each Renderer created
  // is also destroyed.
  EXPECT_EQ(count("created renderer\n"), count("destroyed renderer\n")) << out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

struct FinaliserCase {
  const char *name;
  const char *script;
  // Expected standard output after withoutFps.
  const char *out;
  // Expected standard error as a whole; unlike the other reports it has no traceback part.
  const char *err;
};

void PrintTo(const FinaliserCase &c, std::ostream *os) { *os << c.name; }

class RobustFinaliserWhileRunning : public testing::TestWithParam<FinaliserCase> {};

/* While the script runs, a failing finaliser is an error of the code that
   was running when the collector called it, without a traceback. */
TEST_P(RobustFinaliserWhileRunning, IsACriticalError) {
  // The finaliser is forced to run by collectgarbage(), so the error happens at a known place in
  // the script.
  const FinaliserCase &c = GetParam();
  e2e::Options options;
  options.script = c.script;
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out), c.out);
  // Exact comparison: the collector's error is wrapped in "error in __gc metamethod (...)" and
  // nothing follows it.
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, 129);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RobustFinaliserWhileRunning,
    testing::Values(
        FinaliserCase{"AtTheTopLevel",
                      "setmetatable({}, {__gc = function() error('boom') end})\n"
                      "collectgarbage()\n",
                      "GO!",
                      "SLB Critical Error (SLB.cpp:1696) -> "
                      "error in __gc metamethod (skript.lua:1: boom)"},
        FinaliserCase{"InOnFrame",
                      "r = SLB.demo.Renderer()\n"
                      "function onFrame()\n"
                      "  setmetatable({}, {__gc = function() error('boom') end})\n"
                      "  collectgarbage()\n"
                      "end\n",
                      "GO!created renderer\n",
                      "SLB Critical Error (SLB.cpp:1090) -> "
                      "error in __gc metamethod (skript.lua:3: boom)"},
        FinaliserCase{"NotAString",
                      "setmetatable({}, {__gc = function() error({}) end})\n"
                      "collectgarbage()\n",
                      "GO!",
                      "SLB Critical Error (SLB.cpp:1696) -> error in __gc metamethod (no "
                      "message)"}),
    [](const testing::TestParamInfo<FinaliserCase> &info) { return info.param.name; });

/* ---- callbacks that are not functions ---- */

struct CallbackCase {
  const char *name;
  // Appended after the line that makes the Renderer, so the callbacks are looked up and called.
  const char *script; /* after the Renderer is made */
  // Empty for most cases, since the bad callback fails before any script code prints.
  const char *out;    /* standard output after "GO!created renderer\n" */
};

void PrintTo(const CallbackCase &c, std::ostream *os) { *os << c.name; }

class RobustCallback : public testing::TestWithParam<CallbackCase> {};

// Every non-function callback ends with the same lookup failure at position 1043, whatever its
// type.
TEST_P(RobustCallback, IsACriticalErrorWhenCalled) {
  const CallbackCase &c = GetParam();
  e2e::Options options;
  options.script = std::string("r = SLB.demo.Renderer()\n") + c.script;
  e2e::Run run = e2e::runPlayer(options);
  // Anything printed before the failing lookup must appear unchanged.
  EXPECT_EQ(e2e::withoutFps(run.out), std::string("GO!created renderer\n") + c.out);
  EXPECT_EQ(run.err,
            critical(1043, "No Lua function was found at the index you provided."));
  EXPECT_EQ(run.status, 129);
}

// A table with __call is still refused, so "called" never appears. onBeat16 is a table from the
// start, yet "frame 3" is printed, so the failure only comes when the runner first looks it up.
// When onFrame replaces itself, it runs once and the next frame's lookup fails.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RobustCallback,
    testing::Values(
        CallbackCase{"Table", "onFrame = {}\n", ""},
        CallbackCase{"Number", "onFrame = 42\n", ""},
        CallbackCase{"String", "onFrame = 'onFrame'\n", ""},
        CallbackCase{
            "CallableTable",
            "onFrame = setmetatable({}, {__call = function() print('called') end})\n",
            ""},
        CallbackCase{"ClassObject", "onFrame = SLB.demo.Sprite\n", ""},
        CallbackCase{"Coroutine", "onFrame = coroutine.create(function() end)\n", ""},
        /* Replaced while running: the next call finds the new value. */
        CallbackCase{"BeatReplacedByANumber",
                     "function onFrame() if r:time() > 0 then onBeat = 7 end end\n"
                     "function onBeat() print('beat') end\n"
                     "function onBeat16() end\n",
                     ""},
        CallbackCase{
            "Beat16ReplacedByATable",
            "local n = 0\n"
            "function onFrame() n = n + 1 if n == 3 then print('frame 3') end end\n"
            "function onBeat() end\n"
            "onBeat16 = {}\n",
            "frame 3\n"},
        CallbackCase{"FrameReplacedInsideItself",
                     "function onFrame() print('once') onFrame = {} end\n", "once\n"}),
    [](const testing::TestParamInfo<CallbackCase> &info) { return info.param.name; });

/* A global table whose lookups raise: the lookup error is the message. */
TEST(RobustCallbackLookup, ErrorInTheGlobalTablesIndexEndsTheRun) {
  // onFrame is never defined, so the runner's lookup goes through _G's __index. The error raised
  // there, with its script position, replaces the "No Lua function" message at the same position
  // 1043.
  e2e::Options options;
  options.script =
      "r = SLB.demo.Renderer()\n"
      "setmetatable(_G, {__index = function(t, k) error('no global ' .. k) end})\n";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\n");
  EXPECT_EQ(run.err, critical(1043, "skript.lua:2: no global onFrame"));
  EXPECT_EQ(run.status, 129);
}

/* ---- no Renderer ---- */

struct NoRendererCase {
  const char *name;
  const char *script;
  const char *out;
};

void PrintTo(const NoRendererCase &c, std::ostream *os) { *os << c.name; }

class RobustNoRenderer : public testing::TestWithParam<NoRendererCase> {};

/* Frames are drawn black and no callback is ever called, however broken the
   callbacks are; the queued quit ends the run normally. */
TEST_P(RobustNoRenderer, RunsWithoutCallbacksUntilQuit) {
  // Key 97, a mouse event and a quit are queued after the script; with no current Renderer the
  // runner calls no callback, so the quit ends the run with status 0.
  const NoRendererCase &c = GetParam();
  e2e::Options options;
  options.script = std::string("local qmtest = require 'qmtest'\n") + c.script +
                   "qmtest.key(97) qmtest.mouse() qmtest.quit()\n";
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out), c.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// In CollectedAtTopLevel the only Renderer is a block local collected before the run starts, so it
// is created and destroyed at once and no callback runs. In OnlySprites, loading a missing file
// and rendering a Sprite print nothing to either stream.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RobustNoRenderer,
    testing::Values(
        NoRendererCase{"NoCallbacks", "", "GO!"},
        NoRendererCase{
            "BrokenCallbacks",
            "function onFrame() error('never called') end\nonBeat = 1\nonBeat16 = {}\n",
            "GO!"},
        NoRendererCase{"CollectedAtTopLevel",
                       "do local r = SLB.demo.Renderer() end\ncollectgarbage()\n"
                       "function onFrame() error('never called') end\n",
                       "GO!created renderer\ndestroyed renderer\n"},
        NoRendererCase{"OnlySprites",
                       "s = SLB.demo.Sprite()\ns:load('missing.png')\ns:render()\n"
                       "function onFrame() error('never called') end\n",
                       "GO!"}),
    [](const testing::TestParamInfo<NoRendererCase> &info) { return info.param.name; });

} // namespace
