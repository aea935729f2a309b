#include "slb/script.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "slb/boundary.h"
#include "slb/critical_error.h"
#include "slb/error_text.h"
#include "slb/interrupt.h"
#include "slb/manager.h"
#include "slb/script_file.h"
#include "slb/value.h"

namespace SLB {

Script::Script(bool loadDefaultLibs)
    : print_(writeToStdout), loadDefaultLibs_(loadDefaultLibs) {}

Script::~Script() { closeState(); }

void Script::closeState() {
  if (!state_)
    return;
  onCloseState(state_);
  lua_pushcfunction(state_, markClosing);
  lua_pcall(state_, 0, 0, 0); /* without memory for the mark, close all the same */
  lua_close(state_);          /* finalises every value, so owned objects die here */
  state_ = nullptr;
}

void *Script::allocator(void *, void *block, size_t oldSize, size_t newSize) {
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  /* A bound function turns std::bad_alloc into Lua's memory error this way. */
  if (refuseAllocation(block, oldSize, newSize))
    return nullptr;
  return std::realloc(block, newSize);
}

void Script::writeToStdout(Script *, const char *text, size_t length) {
  std::fwrite(text, 1, length, stdout);
}

/* An error that escaped every protected call: end the run cleanly instead
   of Lua's abort. */
static int panic(lua_State *L) { criticalErrorFromValue(L, CALL_LINE, -1); }

int Script::setUp(lua_State *L) {
  Script *script = static_cast<Script *>(lua_touserdata(L, 1));
  if (script->loadDefaultLibs_) {
    luaL_openlibs(L);
    installExit(L, &script->exit_);
  }
  Manager::defaultManager()->registerOn(L);
  lua_pushlightuserdata(L, script);
  lua_pushcclosure(L, print, 1);
  lua_setglobal(L, "print");
  return 0;
}

lua_State *Script::getState() {
  if (state_)
    return state_;
  lua_State *L = lua_newstate(allocator, nullptr);
  if (!L)
    criticalError(LOAD_LINE, "Error allocating memory");
  lua_atpanic(L, panic);
  lua_pushcfunction(L, setUp);
  lua_pushlightuserdata(L, this);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK)
    criticalErrorFromValue(L, LOAD_LINE, -1);
  state_ = L;
  if (interruptible_)
    watchState(L);
  onNewState(L);
  return L;
}

int Script::print(lua_State *L) {
  Script *script = static_cast<Script *>(lua_touserdata(L, lua_upvalueindex(1)));
  int n = lua_gettop(L);
  lua_getglobal(L, "tostring"); /* once per call: the script may replace it */
  for (int i = 1; i <= n; i++) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t length;
    const char *text = lua_tolstring(L, -1, &length);
    if (!text)
      return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1)
      script->print_(script, "\t", 1);
    script->print_(script, text, length);
    lua_pop(L, 1);
  }
  script->print_(script, "\n", 1);
  return 0;
}

/* Returns the message handler, the load status and the chunk or message. */
int Script::prepareLoad(lua_State *L) {
  Script *script = static_cast<Script *>(lua_touserdata(L, 1));
  const char *path = static_cast<const char *>(lua_touserdata(L, 2));
  script->loadHandler_.push(L);
  int status = script->interruptible_
                   ? loadScriptFileWithin(L, path, &script->loadedBytes_)
                   : loadScriptFile(L, path);
  lua_pushinteger(L, status);
  lua_insert(L, -2);
  return 3;
}

void Script::setLastError(lua_State *L, int idx) {
  ErrorText text(L, idx);
  if (!text) {
    lastError_ = "Unknown Error"; /* as the critical error says for such values */
    return;
  }
  try {
    lastError_.assign(text.data(), text.size());
  } catch (const std::bad_alloc &) {
    /* The run must still end as a failed script, if with less to say. */
    lastError_.clear();
    try {
      lastError_ = "not enough memory";
    } catch (const std::bad_alloc &) {
    }
  }
}

bool Script::safeDoFile(const char *path) {
  lua_State *L = getState();
  int top = lua_gettop(L);
  if (!lua_checkstack(L, 5)) {
    lastError_ = "stack overflow";
    return false;
  }
  lua_pushcfunction(L, prepareLoad);
  lua_pushlightuserdata(L, this);
  lua_pushlightuserdata(L, const_cast<char *>(path));
  bool ok = false;
  int status = lua_pcall(L, 2, 3, 0);
  if (status == LUA_ERRMEM) {
    lastError_ = "Error allocating memory";
  } else if (status != LUA_OK) {
    setLastError(L, -1);
  } else if ((status = static_cast<int>(lua_tointeger(L, top + 2))) != LUA_OK) {
    if (status == LUA_ERRMEM)
      lastError_ = "Error allocating memory";
    else
      setLastError(L, top + 3);
  } else {
    lua_remove(L, top + 2);
    if (lua_pcall(L, 0, 0, top + 1) != LUA_OK)
      setLastError(L, -1);
    else
      ok = true;
  }
  lua_settop(L, top);
  return ok;
}

void Script::doFile(const char *path) {
  /* os.exit at the top level ends the run too, but the normal way. */
  if (!safeDoFile(path) && !exit_.requested)
    criticalError(LOAD_LINE, lastError_.data(), lastError_.size());
}

} // namespace SLB
