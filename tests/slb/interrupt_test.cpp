/* Script code that does not return is stopped, past its budget or on a stop
   request, whatever it does to carry on; and the parser is stopped while it
   reads. */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "slb/interrupt.h"
#include "slb/script_file.h"
#include "slb_test_util.h"

namespace {

class Watched : public SLB::Script {
public:
  Watched() {
    makeInterruptible();
    L = getState();
  }
  /* Runs code, then calls its global `go` under a budget of ms: the failure
     text, "" when go returned. */
  std::string callUnder(uint32_t ms, const std::string &code) {
    if (luaL_dostring(L, code.c_str()) != LUA_OK)
      return std::string("setting up: ") + lua_tostring(L, -1);
    SLB::Budget budget(ms, "too slow");
    return call("go");
  }
  std::string call(const char *name) {
    SLB::CallFailure failure;
    SLB::LuaCall<void(Counted *)> go(L, name, &failure);
    return go(nullptr) ? "" : failure.text;
  }
  lua_State *L;
};

struct NeverReturns {
  const char *name;
  const char *code;
};

void PrintTo(const NeverReturns &c, std::ostream *os) { *os << c.name; }

class StoppedPastItsBudget : public testing::TestWithParam<NeverReturns> {};

TEST_P(StoppedPastItsBudget, WithTheMessageAndTraceback) {
  Watched w;
  std::string text = w.callUnder(20, GetParam().code);
  /* coroutine.wrap puts the place where it was called in front */
  EXPECT_TRUE(std::regex_search(
      text, std::regex("^SLB Exception: \n-+\nLua Error:\n\t(\\[string .*\\]:[0-9]+: )?"
                       "too slow\nTraceback:\n\t \\[ 0 \\(C\\) \\] "
                       "[^\n]*\n(.|\n)*\\(Lua\\) \\] \\[string ")))
      << text;
  /* Once the budget is over the state runs as before. */
  ASSERT_EQ(luaL_dostring(w.L, "function quick() for i = 1, 5000 do end end"), LUA_OK);
  EXPECT_EQ(w.call("quick"), "");
}

const NeverReturns neverReturns[] = {
    {"Loop", "function go() while true do end end"},
    {"CatchingPcall",
     "function go() while true do pcall(function() while true do end end) end end"},
    {"CatchingXpcall", "function go() while true do xpcall(function() while true do "
                       "end end, function(e) return e end) end end"},
    {"WrappedCoroutine",
     "function go() coroutine.wrap(function() while true do end end)() end"},
    {"ResumedCoroutines", "function go() while true do coroutine.resume(coroutine.create("
                          "function() while true do end end)) end end"},
    {"NestedCoroutine",
     "function go() local outer = coroutine.create(function() while true do "
     "coroutine.resume(coroutine.create(function() while true do end end)) end end) "
     "while true do coroutine.resume(outer) end end"},
    {"TailCalls", "function go() local function f() return f() end return f() end"},
    {"Metamethod", "function go() local t = setmetatable({}, {__index = function() "
                   "while true do end end}) return t.x end"},
    {"CalledFromCCode", "function go() local t = {3, 2, 1} while true do "
                        "table.sort(t, function(a, b) return a < b end) end end"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, StoppedPastItsBudget, testing::ValuesIn(neverReturns),
                         [](const testing::TestParamInfo<NeverReturns> &info) {
                           return std::string(info.param.name);
                         });

TEST(Budget, WorkWithinItRunsToItsEnd) {
  Watched w;
  EXPECT_EQ(w.callUnder(60000, "function go() local n = 0 for i = 1, 1e6 do n = n + i "
                               "end done = n end"),
            "");
  lua_getglobal(w.L, "done");
  EXPECT_EQ(lua_tonumber(w.L, -1), 500000500000.0);
}

TEST(Budget, AnInnerOneStandsForTheOuterUntilItEnds) {
  EXPECT_FALSE(SLB::timeIsUp());
  {
    SLB::Budget outer(60000, "outer");
    EXPECT_FALSE(SLB::timeIsUp());
    {
      SLB::Budget inner(0, "inner");
      EXPECT_TRUE(SLB::timeIsUp());
      EXPECT_STREQ(SLB::timeIsUpMessage(), "inner");
    }
    EXPECT_FALSE(SLB::timeIsUp());
    EXPECT_STREQ(SLB::timeIsUpMessage(), "outer");
  }
  EXPECT_FALSE(SLB::timeIsUp());
}

/* os.exit's own stop stays: the end of a budget lets no script code run
   again. */
TEST(Budget, LeavesAnExitRequestAsItIs) {
  Watched w;
  EXPECT_EQ(w.callUnder(0, "function go() pcall(os.exit, 3) while true do end end "
                           "function later() print('later') end"),
            "");
  EXPECT_TRUE(w.exitRequested());
  EXPECT_EQ(w.call("later"), "");
  EXPECT_EQ(w.exitStatus(), 3);
}

/* A stop is for good, so it runs in a child process of its own. */
TEST(Stop, StopsEveryScriptFromAnyThread) {
  EXPECT_EXIT(
      {
        Watched w;
        std::thread stopper([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          SLB::requestStop();
        });
        std::string first = w.callUnder(60000, "function go() while true do end end");
        stopper.join();
        std::string again = w.call("go");
        bool ok = first.find("Lua Error:\n\tinterrupted\n") != std::string::npos &&
                  again.find("Lua Error:\n\tinterrupted\n") != std::string::npos &&
                  SLB::stopRequested();
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

std::string writeTemp(const std::string &name, const std::string &bytes) {
  std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

/* The status and the message or the results of the chunk. */
std::string outcome(lua_State *L, int status) {
  if (status != LUA_OK) {
    std::string text = std::to_string(status) + ": " + lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
  }
  int top = lua_gettop(L) - 1;
  if (lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK)
    return std::string("runs to: ") + lua_tostring(L, -1);
  std::string text = "returns";
  for (int i = top + 1; i <= lua_gettop(L); i++)
    text += std::string(" ") + luaL_tolstring(L, i, nullptr), lua_pop(L, 1);
  lua_settop(L, top);
  return text;
}

/* Fed a block at a time, the parser sees what luaL_loadfilex gives it. */
TEST(LoadWithin, LoadsAsLuasOwnLoader) {
  const std::string big = "return '" + std::string(100000, 'x') + "', 2\n";
  const struct {
    const char *name;
    std::string bytes;
  } files[] = {
      {"empty", ""},
      {"plain", "return 1"},
      {"byte_order_mark", "\xEF\xBB\xBFreturn 2"},
      {"half_a_mark", "\xEF\xBBreturn 2"},
      {"first_line_comment", "#!/usr/bin/lua\nreturn 3\nx = = 1"},
      {"mark_and_comment", "\xEF\xBB\xBF# hi\nreturn 4"},
      {"only_a_comment", "# no line end"},
      {"precompiled", "\x1bLua\x52"},
      {"comment_then_precompiled", "#\n\x1bLua\x52"},
      {"syntax_error", "\n\nx = = 1"},
      {"many_blocks", big},
      {"unfinished_string", "return '" + std::string(20000, 'y')},
  };
  Watched w;
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    std::string path = writeTemp(std::string(f.name) + ".lua", f.bytes);
    std::string lua = outcome(w.L, luaL_loadfilex(w.L, path.c_str(), "t"));
    size_t bytes = 99;
    std::string ours = outcome(w.L, SLB::loadScriptFileWithin(w.L, path.c_str(), &bytes));
    EXPECT_EQ(ours, lua);
    EXPECT_EQ(bytes == 0, f.bytes.empty());
  }
  size_t bytes = 99;
  std::string missing =
      outcome(w.L, SLB::loadScriptFileWithin(w.L, "/no/such.lua", &bytes));
  EXPECT_EQ(missing, outcome(w.L, luaL_loadfilex(w.L, "/no/such.lua", "t")));
  EXPECT_EQ(outcome(w.L, SLB::loadScriptFileWithin(w.L, "/", &bytes)),
            std::to_string(LUA_ERRFILE) + ": cannot open /: Is a directory");
}

/* A literal that takes the parser seconds is read no further once the time
   is up, and the load fails with the budget's message. */
TEST(LoadWithin, StopsReadingOnceTheTimeIsUp) {
  std::string path =
      writeTemp("huge_literal.lua", "x = '" + std::string(4 << 20, 'z') + "'\n");
  Watched w;
  SLB::Budget spent(0, "reading took too long");
  size_t bytes = 0;
  EXPECT_EQ(outcome(w.L, SLB::loadScriptFileWithin(w.L, path.c_str(), &bytes)),
            std::to_string(LUA_ERRRUN) + ": reading took too long");
  EXPECT_LT(bytes, size_t(1) << 20); /* the first block or so */
}

} // namespace
