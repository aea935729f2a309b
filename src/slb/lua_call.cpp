#include "slb/lua_call.h"

#include "slb/critical_error.h"
#include "slb/error_handler.h"
#include "slb/exit_request.h"

namespace SLB {

namespace {
/* What the protected preparation needs, passed as one light userdata. */
struct Prepared {
  int ref;
  void *object;
  const ClassInfo *cls;
  const char *typeName;
  ErrorHandler *handler;
  Pin *pin;
  Manager *manager;
  bool pinned;
};
} // namespace

int LuaCallBase::lookup(lua_State *L) {
  const char *name = static_cast<const char *>(lua_touserdata(L, 1));
  lua_getglobal(L, name);
  if (!lua_isfunction(L, -1))
    return 0;
  lua_pushinteger(L, luaL_ref(L, LUA_REGISTRYINDEX));
  return 1;
}

LuaCallBase::LuaCallBase(lua_State *L, const char *globalName) : L_(L), ref_(LUA_NOREF) {
  int top = lua_gettop(L);
  if (!lua_checkstack(L, 4))
    criticalError(LOOKUP_LINE, "stack overflow");
  if (hasExitRequest(L))
    return;
  lua_pushcfunction(L, lookup);
  lua_pushlightuserdata(L, const_cast<char *>(globalName));
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
    if (hasExitRequest(L)) { /* os.exit in a metamethod of the lookup */
      lua_settop(L, top);
      return;
    }
    criticalErrorFromValue(L, LOOKUP_LINE, -1);
  }
  if (lua_isnil(L, -1))
    criticalError(LOOKUP_LINE, "No Lua function was found at the index you provided.");
  ref_ = static_cast<int>(lua_tointeger(L, -1));
  lua_settop(L, top);
}

int LuaCallBase::release(lua_State *L) {
  luaL_unref(L, LUA_REGISTRYINDEX, static_cast<int>(lua_tointeger(L, 1)));
  return 0;
}

LuaCallBase::~LuaCallBase() {
  int top = lua_gettop(L_);
  if (!lua_checkstack(L_, 2))
    return;
  lua_pushcfunction(L_, release);
  lua_pushinteger(L_, ref_);
  lua_pcall(L_, 1, 0, 0); /* a failure only leaves the reference behind */
  lua_settop(L_, top);
}

/* Pushes the message handler, the function and its argument. */
int LuaCallBase::prepare(lua_State *L) {
  Prepared *p = static_cast<Prepared *>(lua_touserdata(L, 1));
  p->manager = Manager::fromState(L);
  if (p->object) {
    if (!p->cls)
      return luaL_error(L, "Unknown class %s", p->typeName);
    if (!p->manager)
      return luaL_error(L, "the binding kit is not registered on this state");
    if (!p->cls->canPush)
      return luaL_error(L, "Can not push a ptr of class %s", p->cls->name.c_str());
    /* From here on a finaliser of the object waits for the call to end. */
    p->manager->pin(p->pin);
    p->pinned = true;
  }
  p->handler->push(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, p->ref);
  if (p->object)
    pushInstance(L, p->cls, p->object, false);
  else
    lua_pushnil(L);
  return 3;
}

int LuaCallBase::finishDeferred(lua_State *L) {
  invalidateNotOwned(L, lua_touserdata(L, 1));
  return 0;
}

void LuaCallBase::callWithObject(void *object, const ClassInfo *cls,
                                 const char *typeName) {
  lua_State *L = L_;
  if (!lua_checkstack(L, 6))
    criticalError(CALL_LINE, "stack overflow");
  if (hasExitRequest(L)) /* no script code runs after os.exit */
    return;
  int top = lua_gettop(L);
  DefaultErrorHandler handler; /* a fresh report builder for every call */
  Pin pin{object, nullptr, nullptr};
  Prepared p{ref_, object, cls, typeName, &handler, &pin, nullptr, false};
  lua_pushcfunction(L, prepare);
  lua_pushlightuserdata(L, &p);
  int status = lua_pcall(L, 1, 3, 0);
  if (status == LUA_OK)
    status = lua_pcall(L, 1, 0, top + 1);
  /* After os.exit the failure is the way out, and the owner shuts down. */
  if (status != LUA_OK && !hasExitRequest(L))
    criticalErrorFromValue(L, CALL_LINE, -1);
  lua_settop(L, top);
  if (!p.pinned)
    return;
  p.manager->unpin(&pin);
  if (pin.deferred) { /* the collector let go of it during the call */
    lua_pushcfunction(L, finishDeferred);
    lua_pushlightuserdata(L, object);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK)
      criticalErrorFromValue(L, CALL_LINE, -1);
    pin.deferred->destroy(object);
  }
}

} // namespace SLB
