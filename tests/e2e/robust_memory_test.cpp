/* Scripts that run out of memory, under an address-space bound: the run ends
   with a critical error that carries Lua's memory message, exit status 129,
   never a crash. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "harness.h"
#include "robust_inputs.h"

namespace {

/* About 120 MB of address space: the player needs some 50 MB with its audio
   running, which leaves the script a few tens of megabytes. */
const char *const LIMIT_KB = "122880";

struct MemoryCase {
  const char *name;
  std::string script;
  const char *out;
  std::string err; /* a regular expression */
  /* A string literal of this size ahead of the script, made as the case runs:
     as a value it was copied at the start of every test of this program. */
  size_t literalBytes = 0;
};

void PrintTo(const MemoryCase &c, std::ostream *os) { *os << c.name; }

class RobustMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(RobustMemory, EndsWithTheMemoryMessage) {
  if (robust::UNDER_ASAN)
    GTEST_SKIP() << "an address-space bound and AddressSanitizer do not mix";
  const MemoryCase &c = GetParam();
  e2e::Options options;
  options.script = c.literalBytes
                       ? "x = \"" + std::string(c.literalBytes, 'a') + "\"\n" + c.script
                       : c.script;
  options.wrapper = {"sh", "-c", std::string("ulimit -v ") + LIMIT_KB + "; exec \"$0\""};
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out), c.out);
  EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
  EXPECT_EQ(run.status, 129);
  EXPECT_EQ(run.signal, 0);
}

using reports::criticalPattern;

INSTANTIATE_TEST_SUITE_P(
    Scripts, RobustMemory,
    testing::Values(
        /* A 70 MB string literal: the lexer's buffer outgrows the bound. */
        MemoryCase{"WhileLoading", "", "GO!",
                   criticalPattern(1696) + "Error allocating memory", 70 * 1000 * 1000},
        MemoryCase{
            "AtTheTopLevel",
            "local t = {}\nfor i = 1, 1e9 do t[i] = string.rep('x', 1e6) .. i end\n",
            "GO!", criticalPattern(1696) + "not enough memory"},
        MemoryCase{"InOnFrame",
                   "r = SLB.demo.Renderer()\nlocal t = {}\n"
                   "function onFrame() for i = 1, 1e9 do t[i] = string.rep('x', 1e6) .. "
                   "i end end\n",
                   "GO!created renderer\n", criticalPattern(1090) + "not enough memory"},
        /* The method's own copy of its argument is what fails: a script
           error with Lua's message. Whether its report still fits in what
           is left is the allocator's matter; the message alone will do. */
        MemoryCase{
            "InABoundMethod",
            "r = SLB.demo.Renderer()\nlocal big = string.rep('y', 40e6)\nr:log(big)\n",
            "GO!created renderer\n",
            criticalPattern(1696) + "(not enough memory|SLB Exception: \n"
                                    "-{55}\n"
                                    "Lua Error:\n"
                                    "\tnot enough memory\n"
                                    "Traceback:\n"
                                    "\t \\[ 0 \\(C\\) \\] \n"
                                    "\t \\[ 1 \\(C\\) \\]  @ log\\(method\\)\n"
                                    "\t \\[ 2 \\(main\\) \\] skript\\.lua:3\n)"}),
    [](const testing::TestParamInfo<MemoryCase> &info) { return info.param.name; });

/* The report fits in memory but the runner's own copy of it does not: the
   failed script must still end the run, not pass for a started show. */
TEST(RobustMemory, AFailedScriptWhoseReportCannotBeKeptEndsTheRun) {
  if (robust::UNDER_ASAN)
    GTEST_SKIP() << "an address-space bound and AddressSanitizer do not mix";
  e2e::Options options;
  options.script = "local big = string.rep('y', 30e6)\nerror(big, 0)\n";
  options.wrapper = {"sh", "-c", std::string("ulimit -v ") + LIMIT_KB + "; exec \"$0\""};
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(run.out, "GO!");
  EXPECT_EQ(run.err, "SLB Critical Error (SLB.cpp:1696) -> not enough memory");
  EXPECT_EQ(run.status, 129);
}

/* Memory runs short just when the music is to start: no thread for the
   decoder. The show must go on without music, not abort. */
TEST(RobustMemory, NoMemoryToStartTheMusicMeansNoMusic) {
  if (robust::UNDER_ASAN)
    GTEST_SKIP() << "an address-space bound and AddressSanitizer do not mix";
  e2e::Options options;
  options.script = R"(
    local qmtest = require "qmtest"
    local hoard = {}
    pcall(function() for i = 1, 1e9 do hoard[i] = string.rep("x", 1e6) .. i end end)
    for i = 1, 3 do hoard[#hoard] = nil end -- a few megabytes left
    collectgarbage()
    r = SLB.demo.Renderer()
    local frames = 0
    function onFrame()
      hoard = nil
      frames = frames + 1
      if frames == 30 then print("show goes on") qmtest.quit() end
    end
    function onBeat() end
    function onBeat16() end
  )";
  options.wrapper = {"sh", "-c", std::string("ulimit -v ") + LIMIT_KB + "; exec \"$0\""};
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\nshow goes on\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.signal, 0);
}

} // namespace
