#include "slb/lua_call.h"

#include <cstring>
#include <new>

#include "slb/critical_error.h"
#include "slb/error_handler.h"
#include "slb/error_text.h"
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

bool LuaCallBase::fail(int line, const char *message, size_t length) {
  if (!failure_)
    criticalError(line, message, length);
  failure_->line = line;
  failure_->global = name_;
  try {
    failure_->text.assign(message, length);
  } catch (const std::bad_alloc &) {
    failure_->text.clear(); /* still a failure, if with less to say */
  }
  return false;
}

bool LuaCallBase::fail(int line, const char *message) {
  return fail(line, message, std::strlen(message));
}

bool LuaCallBase::failFromValue(int line, int idx) {
  if (!failure_)
    criticalErrorFromValue(L_, line, idx);
  ErrorText text(L_, idx);
  if (!text)
    return fail(line, UNKNOWN_ERROR);
  return fail(line, text.data(), text.size());
}

LuaCallBase::LuaCallBase(lua_State *L, const char *globalName, CallFailure *failure)
    : L_(L), name_(globalName), ref_(LUA_NOREF), failure_(failure) {
  int top = lua_gettop(L);
  if (!lua_checkstack(L, 4)) {
    fail(LOOKUP_LINE, "stack overflow");
    return;
  }
  if (hasExitRequest(L))
    return;
  lua_pushcfunction(L, lookup);
  lua_pushlightuserdata(L, const_cast<char *>(globalName));
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
    if (!hasExitRequest(L)) /* os.exit in a metamethod of the lookup is no failure */
      failFromValue(LOOKUP_LINE, -1);
  } else if (lua_isnil(L, -1)) {
    fail(LOOKUP_LINE, "No Lua function was found at the index you provided.");
  } else {
    ref_ = static_cast<int>(lua_tointeger(L, -1));
  }
  lua_settop(L, top);
}

int LuaCallBase::release(lua_State *L) {
  luaL_unref(L, LUA_REGISTRYINDEX, static_cast<int>(lua_tointeger(L, 1)));
  return 0;
}

LuaCallBase::~LuaCallBase() {
  if (ref_ == LUA_NOREF)
    return;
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

bool LuaCallBase::callWithObject(void *object, const ClassInfo *cls,
                                 const char *typeName) {
  lua_State *L = L_;
  if (hasExitRequest(L)) /* no script code runs after os.exit */
    return true;
  if (ref_ == LUA_NOREF)
    return false; /* the lookup failed and the caller took it over */
  if (!lua_checkstack(L, 6))
    return fail(CALL_LINE, "stack overflow");
  int top = lua_gettop(L);
  DefaultErrorHandler handler; /* a fresh report builder for every call */
  Pin pin{object, nullptr, nullptr};
  Prepared p{ref_, object, cls, typeName, &handler, &pin, nullptr, false};
  lua_pushcfunction(L, prepare);
  lua_pushlightuserdata(L, &p);
  int status = lua_pcall(L, 1, 3, 0);
  if (status == LUA_OK)
    status = lua_pcall(L, 1, 0, top + 1);
  bool ok = true;
  /* After os.exit the failure is the way out, and the owner shuts down. */
  if (status != LUA_OK && !hasExitRequest(L))
    ok = failFromValue(CALL_LINE, -1);
  lua_settop(L, top);
  if (!p.pinned)
    return ok;
  p.manager->unpin(&pin);
  if (pin.deferred) { /* the collector let go of it during the call */
    lua_pushcfunction(L, finishDeferred);
    lua_pushlightuserdata(L, object);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK)
      ok = failFromValue(CALL_LINE, -1);
    lua_settop(L, top);
    pin.deferred->destroy(object);
  }
  return ok;
}

} // namespace SLB
