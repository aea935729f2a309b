/*
 * Builds the test state: the first TestState in the process registers the toy classes with SLB,
 * and each state appends its print output to `printed`. `run` and `push` load code as a chunk
 * named test and run it protected, turning any failure into text.
 */
#include "slb_test_util.h"

static void registerToys() {
  static bool done = false;
  if (done)
    return;
  done = true;
  SLB::Class<Counted>("test::Counted")
      .constructor()
      .set<&Counted::get>("get")
      .set<&Counted::set>("set")
      .set<&Counted::scaled>("scaled")
      .set("fail", &Counted::fail);
  SLB::Class<Other>("test::deeper::Other").constructor().set<&Other::noop>("noop");
}

TestState::TestState() {
  registerToys();
  setPrintCallback(collect);
  L = getState();
}

void TestState::collect(SLB::Script *script, const char *text, size_t length) {
  static_cast<TestState *>(script)->printed.append(text, length);
}

// Pops the error value, so a failed run leaves the stack as it was. A non-string error becomes
// "(non-string error)" and an empty one "(empty error)", so "" only ever means success.
static std::string errorOf(lua_State *L, int status) {
  if (status == LUA_OK)
    return "";
  std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
  lua_pop(L, 1);
  return text.empty() ? "(empty error)" : text;
}

std::string TestState::run(const std::string &code) {
  int status = luaL_loadbuffer(L, code.data(), code.size(), "=test");
  if (status == LUA_OK)
    status = lua_pcall(L, 0, 0, 0);
  return errorOf(L, status);
}

std::string TestState::push(const std::string &expression) {
  std::string code = "return " + expression;
  int status = luaL_loadbuffer(L, code.data(), code.size(), "=test");
  if (status == LUA_OK)
    status = lua_pcall(L, 0, 1, 0);
  return errorOf(L, status);
}
