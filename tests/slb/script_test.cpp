/* The state holder: loading files, its hooks, and exceptions that stay on
   the C++ side of every Lua frame. */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "slb_test_util.h"

namespace {

std::string writeTemp(const std::string &name, const std::string &text) {
  std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(Script, SafeDoFileReportsEveryFailure) {
  TestState t;
  EXPECT_FALSE(t.safeDoFile("/nonexistent/skript.lua"));
  EXPECT_EQ(t.getLastError(),
            "cannot open /nonexistent/skript.lua: No such file or directory");

  std::string syntax = writeTemp("syntax.lua", "x = = 1");
  EXPECT_FALSE(t.safeDoFile(syntax.c_str()));
  EXPECT_NE(t.getLastError().find(":1: unexpected symbol near '='"), std::string::npos);

  std::string failing = writeTemp("failing.lua", "print('ran') error('late', 0)");
  EXPECT_FALSE(t.safeDoFile(failing.c_str()));
  const std::string head = "SLB Exception: \n"
                           "-------------------------------------------------------\n"
                           "Lua Error:\n"
                           "\tlate\n"
                           "Traceback:\n";
  EXPECT_EQ(t.getLastError().substr(0, head.size()), head);
  EXPECT_EQ(t.printed, "ran\n");

  std::string fine = writeTemp("fine.lua", "loaded = (loaded or 0) + 1 return 1, 2, 3");
  int top = lua_gettop(t.L);
  EXPECT_TRUE(t.safeDoFile(fine.c_str()));
  EXPECT_EQ(lua_gettop(t.L), top); /* results dropped, stack as it was */
}

/* Lua does not check precompiled code, and a damaged chunk can crash it:
   a file is loaded as source text only. */
TEST(Script, PrecompiledChunksAreRefused) {
  TestState t;
  ASSERT_EQ(luaL_loadstring(t.L, "compiled = true"), LUA_OK);
  std::string bytes;
  lua_dump(
      t.L,
      [](lua_State *, const void *p, size_t n, void *out) {
        static_cast<std::string *>(out)->append(static_cast<const char *>(p), n);
        return 0;
      },
      &bytes);
  lua_pop(t.L, 1);
  std::string path = writeTemp("compiled.luac", bytes);
  EXPECT_FALSE(t.safeDoFile(path.c_str()));
  EXPECT_EQ(t.getLastError(), "attempt to load a binary chunk (mode is 't')");
  ASSERT_EQ(t.push("compiled"), "");
  EXPECT_TRUE(lua_isnil(t.L, -1));
}

/* os.exit stops the script and leaves the ending to the owner of the state:
   no pcall carries on, no later call runs, no critical error, and the status
   stays readable after the state has closed. */
TEST(Script, ExitIsARequestForTheOwner) {
  TestState t;
  ASSERT_EQ(t.run("function later() print('later') end"), "");
  std::string exiting = writeTemp("exiting.lua", "pcall(os.exit, 300) print('after')");
  t.doFile(exiting.c_str());
  EXPECT_TRUE(t.exitRequested());
  {
    SLB::LuaCall<void(Counted *)> call(t.L, "later");
    call(nullptr);
    SLB::LuaCall<void(Counted *)> missing(t.L, "missing");
    missing(nullptr);
  }
  EXPECT_EQ(t.printed, "");
  t.closeState();
  EXPECT_EQ(t.exitStatus(), 300 % 256);
}

/* A hook that throws: the exception reaches the caller of doFile on the C++
   side, never crossing a Lua frame. */
class ThrowingHook : public SLB::Script {
protected:
  void onNewState(lua_State *) override { throw std::runtime_error("hook failed"); }
};

TEST(Script, ExceptionFromAHookReachesTheCaller) {
  ThrowingHook script;
  try {
    script.doFile("whatever.lua");
    FAIL() << "no exception";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "hook failed");
  }
}

TEST(Script, DoFileFailureIsCritical) {
  EXPECT_EXIT(
      {
        TestState t;
        t.doFile("/nonexistent/skript.lua");
      },
      testing::ExitedWithCode(129),
      "^SLB Critical Error \\(SLB.cpp:1696\\) -> cannot open /nonexistent/skript.lua");
}

} // namespace
