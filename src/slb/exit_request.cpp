#include "slb/exit_request.h"

#include <cmath>
#include <cstdlib>

namespace SLB {

static const char EXIT_KEY = 0; /* registry: the state's ExitRequest */

/* The error value is a light userdata, so raising it allocates nothing. */
static void keepLeaving(lua_State *L, lua_Debug *) {
  lua_pushlightuserdata(L, const_cast<char *>(&EXIT_KEY));
  lua_error(L);
}

/* On the calling thread and the main one: a coroutine that catches the
   error hands control back to a thread that stops too. New coroutines
   inherit the hook. Finalisers run with hooks off, so at shutdown they
   still run to their end. */
static void stopScript(lua_State *L) {
  lua_sethook(L, keepLeaving, LUA_MASKCOUNT, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  if (lua_State *main = lua_tothread(L, -1))
    lua_sethook(main, keepLeaving, LUA_MASKCOUNT, 1);
  lua_pop(L, 1);
}

/* os.exit([status [, close]]): the status as Lua's reads it; close makes no
   difference, since the state is always closed at shutdown. */
static int requestExit(lua_State *L) {
  ExitRequest *request =
      static_cast<ExitRequest *>(lua_touserdata(L, lua_upvalueindex(1)));
  int status;
  if (lua_isboolean(L, 1)) {
    status = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
  } else {
    lua_Number n = luaL_optnumber(L, 1, EXIT_SUCCESS);
    if (!std::isfinite(n))
      return luaL_argerror(L, 1, "number has no integer representation");
    /* The process keeps the low eight bits of the whole number. */
    status = static_cast<int>(std::fmod(std::trunc(n), 256.0)) & 0xff;
  }
  request->requested = true;
  request->status = status;
  stopScript(L);
  lua_pushlightuserdata(L, const_cast<char *>(&EXIT_KEY));
  return lua_error(L);
}

void installExit(lua_State *L, ExitRequest *request) {
  lua_pushlightuserdata(L, request);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &EXIT_KEY);
  lua_getglobal(L, "os");
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, request);
    lua_pushcclosure(L, requestExit, 1);
    lua_setfield(L, -2, "exit");
  }
  lua_pop(L, 1);
}

bool hasExitRequest(lua_State *L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &EXIT_KEY);
  const ExitRequest *request = static_cast<const ExitRequest *>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return request && request->requested;
}

} // namespace SLB
