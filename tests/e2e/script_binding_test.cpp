/* What scripts see of the bound classes through the real binary: every call
   check with its message, the conversions, the SLB table, print. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "harness.h"

namespace {

using namespace std::string_literals;

struct BindingCase {
  // Used as the test name suffix; it is converted to std::string by the generator lambda.
  const char *name;
  const char *statement; /* line 2 of the script, after the renderer */
  // The test itself adds the "skript.lua:2: " position in front.
  const char *message;   /* without the "skript.lua:2: " position */
};

void PrintTo(const BindingCase &c, std::ostream *os) { *os << c.name; }

class BindingErrors : public testing::TestWithParam<BindingCase> {};

/* A failing call at the top level: the report's message line carries the
   script position and the binding's text. */
TEST_P(BindingErrors, RaiseAtTheCallersLine) {
  const BindingCase &c = GetParam();
  e2e::Options options;
  options.script = std::string("r = SLB.demo.Renderer()\n") + c.statement + "\n";
  e2e::Run run = e2e::runPlayer(options);
  // Only the head of the report is checked, up to the message line; the traceback that follows is
  // not compared.
  std::string head =
      reports::critical(1696, reports::report("skript.lua:2: "s + c.message));
  EXPECT_EQ(run.err.substr(0, head.size()), head) << run.err;
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\n");
  // Status 129 is the critical-error exit, whatever check failed.
  EXPECT_EQ(run.status, 129);
}

// Calling through a dot with no or wrong self gives "Invalid object", but a class object as self
// gives the "Expected object" text. The object check comes before the argument count, as r.log(5,
// 6, 7) shows. getFFT indices outside 0..255 saturate to the int range: 1e300 becomes 2147483647,
// minus infinity becomes -2147483648, and 255.5 rounds up to 256.
const BindingCase BINDING_CASES[] = {
    {"NoObject", "r.time()", "Invalid object for this method"},
    {"NumberAsObject", "r.time(5)", "Invalid object for this method"},
    {"TableAsObject", "r.time({})", "Invalid object for this method"},
    {"NamespaceAsObject", "r.time(SLB.demo)", "Invalid object for this method"},
    {"FileAsObject", "r.time(io.stdout)", "Invalid object for this method"},
    {"SpriteAsRenderer", "SLB.demo.Renderer.time(SLB.demo.Sprite())",
     "Invalid object for this method"},
    {"ClassObjectAsObject", "SLB.demo.Renderer.time(SLB.demo.Renderer)",
     "Expected object of type demo::Renderer at #1"},
    {"OtherClassObjectAsObject", "SLB.demo.Renderer.time(SLB.demo.Sprite)",
     "Expected object of type demo::Renderer at #1"},
    {"TimeWithAnArgument", "r:time(1)",
     "Error number of arguments (given 1 -> expected 0)"},
    {"LogWithNone", "r:log()", "Error number of arguments (given 0 -> expected 1)"},
    {"LogWithTwo", "r:log('a', 'b')",
     "Error number of arguments (given 2 -> expected 1)"},
    {"SetPosWithThree", "SLB.demo.Sprite():setPosRotScaleAlpha(1, 2, 3)",
     "Error number of arguments (given 3 -> expected 5)"},
    {"ObjectCheckComesFirst", "r.log(5, 6, 7)", "Invalid object for this method"},
    {"EqOfTwoValues", "local same = r == SLB.copy(r)",
     "__eq metamethod called but no implementation was given"},
    {"FftBelowRange", "r:getFFT(-1)", "getFFT: index -1 is outside 0..255"},
    {"FftAboveRange", "r:getFFT(256)", "getFFT: index 256 is outside 0..255"},
    {"FftHugeSaturates", "r:getFFT(1e300)", "getFFT: index 2147483647 is outside 0..255"},
    {"FftMinusInfinity", "r:getFFT(-1/0)", "getFFT: index -2147483648 is outside 0..255"},
    {"FftRoundsUpOutOfRange", "r:getFFT(255.5)", "getFFT: index 256 is outside 0..255"},
};

// ValuesIn walks the whole array, so a new case only needs a row in BINDING_CASES.
INSTANTIATE_TEST_SUITE_P(Calls, BindingErrors, testing::ValuesIn(BINDING_CASES),
                         [](const testing::TestParamInfo<BindingCase> &info) {
                           return std::string(info.param.name);
                         });

// Assigning an unknown key to a class or an instance fails the same way once the position prefix
// is stripped, so the comparison prints true; the message names the entry by a hex address in
// parentheses.
TEST(BindingErrors, NewindexNamesTheClassEntry) {
  e2e::Options options;
  options.script = "r = SLB.demo.Renderer()\n"
                   "local a = select(2, pcall(function() SLB.demo.Renderer.x = 1 end))\n"
                   "local b = select(2, pcall(function() r.x = 1 end))\n"
                   "local function bare(m) return (m:gsub('^skript.lua:%d+: ', '')) end\n"
                   "print(bare(a) == bare(b), b)\n";
  e2e::Run run = e2e::runPlayer(options);
  // The address differs from run to run, so only its hex form is matched.
  std::regex expected(
      "GO!created renderer\ntrue\tskript\\.lua:3: \\(0x[0-9a-f]+\\)__newindex "
      "metamethod not implemented\n");
  /* no callbacks: the run is ended when it would first call one */
  EXPECT_TRUE(std::regex_match(e2e::withoutFps(run.out), expected)) << run.out;
  // No callbacks are defined, so the run ends as a critical error once the script finishes.
  EXPECT_EQ(run.status, 129);
}

/* Ends the run through a real Escape once the body has run in a frame. */
e2e::Run runShow(const std::string &topLevel, const std::string &inFrame = "") {
  e2e::Options options;
  options.script = "local qmtest = require 'qmtest'\n"
                   "r = SLB.demo.Renderer()\n" +
                   topLevel +
                   "\nlocal frame = 0\n"
                   "function onFrame(v)\n"
                   "  frame = frame + 1\n"
                   "  if frame == 1 then\n" +
                   inFrame +
                   "\n    qmtest.escape()\n"
                   "  end\n"
                   "end\n"
                   "function onBeat() end\n"
                   "function onBeat16() end\n";
  // After escape the state closes, so every expected output ends with the renderer's destruction.
  return e2e::runPlayer(options);
}

// print() gives an empty line, 1e15 prints as 1e+15, and an embedded zero byte passes through.
// __tostring is used. Once the global tostring is replaced, print's output changes to 7 for each
// argument, so print picks up tostring at call time.
TEST(Print, TabsBetweenTextsAndOneLineEnd) {
  e2e::Run run =
      runShow("print() print(1, 'a', nil, true, 2.5, 1e15)\n"
              "print('a\\0b')\n"
              "print(setmetatable({}, {__tostring = function() return 'mine' end}))\n"
              "tostring = function(v) return 7 end\n"
              "print('x', 'y')");
  EXPECT_EQ(e2e::withoutFps(run.out), ("GO!created renderer\n"
                                       "\n"
                                       "1\ta\tnil\ttrue\t2.5\t1e+15\n"
                                       "a\0b\n"
                                       "mine\n"
                                       "7\t7\n"
                                       "destroyed renderer\n"s));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// r:log prints numbers and strings, and an empty line for nil, tables and booleans. getFFT
// converts strings as numbers, including spaced hex. 2.5, 3.5 and -0.5 go to the nearest even
// integer, and true, tables, nil, non-numeric strings and NaN all act as index 0. The value v
// passed to onFrame shares r's time and beat.
TEST(Conversions, LogTextsAndFftIndices) {
  e2e::Run run =
      runShow("r:log(42) r:log(nil) r:log({}) r:log('a\\0b') r:log(0.1) r:log(1e15)\n"
              "r:log('') r:log(true)",
              /* in a frame the spectrum holds this frame's values */
              "local f = function(i) return v:getFFT(i) end\n"
              "print(f('3') == f(3), f(' 0x3 ') == f(3), f(2.5) == f(2),\n"
              "      f(3.5) == f(4), f(-0.5) == f(0), f(true) == f(0),\n"
              "      f({}) == f(0), f(nil) == f(0), f('x') == f(0), f(0/0) == f(0))\n"
              "print(type(f(0)), type(f(255)), math.type)\n"
              "print(v:time() == r:time(), v:beat() == r:beat())");
  EXPECT_EQ(e2e::withoutFps(run.out),
            ("GO!created renderer\n"
             "42\n\n\na\0b\n0.1\n1e+15\n\n\n"
             "true\ttrue\ttrue\ttrue\ttrue\ttrue\ttrue\ttrue\ttrue\ttrue\n"
             "number\tnumber\tnil\n"
             "true\ttrue\n"
             "destroyed renderer\n"s));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST(SlbTable, TypeIsAAllTypesCopyUsingRawptr) {
  e2e::Run run = runShow(
      "print(SLB.type(r), SLB.type(SLB.demo.Sprite), select('#', SLB.type(5)))\n"
      "print(SLB.isA(r, SLB.demo.Renderer), SLB.isA(r, SLB.demo.Sprite))\n"
      "local names = {}\n"
      "for name, class in pairs(SLB.allTypes()) do\n"
      "  names[#names + 1] = name .. (SLB[name] == class and ' same' or ' other')\n"
      "end\n"
      "table.sort(names) print(table.concat(names, ', '))\n"
      "print(SLB['demo::Renderer'] == SLB.demo.Renderer, SLB.demo.Nothing, SLB.nothing)\n"
      "copy = SLB.copy(r)\n"
      "print(SLB.type(copy), rawequal(copy, r), SLB.rawptr(copy) ~= SLB.rawptr(r))\n"
      "print(type(SLB.rawptr(r)), r == r, r == 1, r ~= SLB.demo.Renderer)\n"
      "print(Renderer) SLB.using(SLB.demo) print(Renderer == SLB.demo.Renderer)\n"
      "print((tostring(r):match('^[^\\n]*')), tostring(r) == "
      "tostring(SLB.demo.Renderer))\n"
      "print(SLB.demo.Renderer.log == r.log, r.nothing)",
      "print(SLB.type(v), SLB.isA(v, SLB.demo.Renderer), rawequal(v, r))\n"
      "print(SLB.rawptr(v) == SLB.rawptr(r), pcall(function() return v == r end))");
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\n"
                                      "demo::Renderer\tdemo::Sprite\t0\n"
                                      "true\tfalse\n"
                                      "demo::Renderer same, demo::Sprite same\n"
                                      "true\tnil\tnil\n"
                                      "demo::Renderer\tfalse\ttrue\n"
                                      "number\ttrue\tfalse\ttrue\n"
                                      "nil\n"
                                      "true\n"
                                      "Class(demo::Renderer) []\ttrue\n"
                                      "true\tnil\n"
                                      "demo::Renderer\ttrue\tfalse\n"
                                      "true\tfalse\tskript.lua:22: __eq metamethod "
                                      "called but no implementation was given\n"
                                      /* the copy and the renderer, as the state closes */
                                      "destroyed renderer\n"
                                      "destroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// Constructor arguments are ignored; the Renderer made inside print is never stored and is
// destroyed only when the state closes.
TEST(SlbTable, ConstructionIgnoresArguments) {
  e2e::Run run = runShow("local s = SLB.demo.Sprite(1, 'two', {})\n"
                         "print(SLB.type(s), SLB.type(SLB.demo.Renderer(5)))");
  /* the second renderer is dropped; it dies with the state, after r */
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\n"
                                      "created renderer\n"
                                      "demo::Sprite\tdemo::Renderer\n"
                                      "destroyed renderer\n"
                                      "destroyed renderer\n");
}

} // namespace
