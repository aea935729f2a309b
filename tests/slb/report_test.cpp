/* The error report of DefaultErrorHandler: its exact layout, and a bounded
   traceback for very deep stacks. */
#include <gtest/gtest.h>

#include "report_text.h"
#include "slb_test_util.h"

namespace {

using reports::lineCount;

/* Calls the global `name` in protected mode with a DefaultErrorHandler. */
std::string reportOf(TestState &t, const char *name) {
  SLB::DefaultErrorHandler handler;
  // Pushed before the function, so the handler ends up below it and the error-handler index -2 in
  // lua_pcall points at it. The report and the handler are the two values popped afterwards.
  handler.push(t.L);
  lua_getglobal(t.L, name);
  // Every global passed in must fail.
  EXPECT_NE(lua_pcall(t.L, 0, 0, -2), LUA_OK);
  std::string report = lua_tostring(t.L, -1);
  lua_pop(t.L, 2);
  return report;
}

TEST(ErrorReport, HeaderMessageAndOneLinePerLevel) {
  TestState t;
  ASSERT_EQ(t.run("function inner() error('bad thing') end\n"
                  "local obj = {}\n"
                  "function obj:method() inner() end\n"
                  "function outer() obj:method() end"),
            "");
  // Level 0 is the handler itself and level 1 is error. A method shows as method(method), and the
  // unnamed outer frame has only its position.
  EXPECT_EQ(reportOf(t, "outer"), reports::HEAD +
                                      "\ttest:1: bad thing\n"
                                      "Traceback:\n"
                                      "\t [ 0 (C) ] \n"
                                      "\t [ 1 (C) ]  @ error(global)\n"
                                      "\t [ 2 (Lua) ] test:1 @ inner(global)\n"
                                      "\t [ 3 (Lua) ] test:3 @ method(method)\n"
                                      "\t [ 4 (Lua) ] test:4\n");
}

// Strings and numbers are written as text, and any other value as "(error object is a X value)".
// Level 0 keeps the position out of the text.
TEST(ErrorReport, MessageLineForEveryKindOfErrorValue) {
  struct Case {
    const char *raise;
    const char *line;
  } cases[] = {
      {"error('text', 0)", "\ttext\n"},
      {"error(42, 0)", "\t42\n"},
      {"error(0.5, 0)", "\t0.5\n"},
      {"error({})", "\t(error object is a table value)\n"},
      {"error(true)", "\t(error object is a boolean value)\n"},
      {"error()", "\t(error object is a nil value)\n"},
      {"error(print)", "\t(error object is a function value)\n"},
  };
  for (const Case &c : cases) {
    TestState t;
    ASSERT_EQ(t.run(std::string("function f() ") + c.raise + " end"), "");
    std::string report = reportOf(t, "f");
    EXPECT_EQ(report.substr(0, reports::HEAD.size() + strlen(c.line)),
              reports::HEAD + c.line)
        << c.raise;
  }
}

TEST(ErrorReport, DeepStackKeepsFirstAndLastLevels) {
  TestState t;
  ASSERT_EQ(t.run("function down(n) if n == 0 then error('deep') end down(n - 1) end\n"
                  "function start() down(500) end"),
            "");
  // down(500) makes 501 down frames, plus start, error and the handler: 504 levels numbered 0 to
  // 503. Levels 0 to 11 are kept, then "...", then 494 to 503.
  std::string report = reportOf(t, "start");
  /* 5 header lines, 12 first levels, "...", 10 last levels */
  EXPECT_EQ(lineCount(report), 5 + 12 + 1 + 10);
  EXPECT_NE(report.find("\t [ 11 (Lua) ] test:1 @ down(global)\n\t...\n\t [ 494 (Lua) ]"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\t [ 503 (Lua) ] test:2\n"), std::string::npos) << report;
  // 23 is exactly the length of the last level line, so the report ends with it.
  EXPECT_EQ(report.substr(report.size() - 23), "\t [ 503 (Lua) ] test:2\n");
}

TEST(ErrorReport, StackOverflowReportsQuickly) {
  TestState t;
  ASSERT_EQ(t.run("local function f() return 1 + f() end\nfunction start() f() end"), "");
  std::string report = reportOf(t, "start");
  EXPECT_NE(report.find("stack overflow"), std::string::npos);
  // An overflowing stack is cut to the same 28 lines.
  EXPECT_EQ(lineCount(report), 5 + 12 + 1 + 10);
}

TEST(ErrorReport, ShortStackIsWrittenWhole) {
  TestState t;
  ASSERT_EQ(t.run("function down(n) if n == 0 then error('x') end down(n - 1) end\n"
                  "function start() down(19) end"),
            "");
  /* levels: handler, error, 20 x down, start = 23 > 22: cut */
  EXPECT_EQ(lineCount(reportOf(t, "start")), 5 + 12 + 1 + 10);
  ASSERT_EQ(t.run("function start() down(18) end"), "");
  /* 22 levels: all of them */
  EXPECT_EQ(lineCount(reportOf(t, "start")), 5 + 22);
}

TEST(CountLevels, MatchesAWalkOfTheStack) {
  TestState t;
  lua_pushcfunction(t.L, [](lua_State *L) {
    lua_Debug ar;
    int walked = 0;
    while (lua_getstack(L, walked, &ar))
      walked++;
    // Returns both the match and the count. Every down frame passes them back up, so they land in
    // the globals same and levels.
    lua_pushboolean(L, walked == SLB::countLevels(L));
    lua_pushinteger(L, walked);
    return 2;
  });
  lua_setglobal(t.L, "check");
  // The depths sit on both sides of 8 and 64, plus one far deeper stack.
  for (int depth : {0, 1, 2, 3, 7, 8, 63, 64, 65, 300}) {
    ASSERT_EQ(t.run("function down(n) if n == 0 then return check() end "
                    "local a, b = down(n - 1) return a, b end\n"
                    "same, levels = down(" +
                    std::to_string(depth) + ")"),
              "");
    ASSERT_EQ(t.push("same"), "");
    EXPECT_TRUE(lua_toboolean(t.L, -1)) << depth;
    lua_pop(t.L, 1);
  }
}

} // namespace
