/* One call of a script global from native code:
     SLB::LuaCall<void(Renderer *)> call(L, "onFrame");  // looks it up now
     call(currentRenderer);
   Every step that can raise runs in protected mode; a failure is a critical
   error, unless the caller hands a CallFailure to take it over. The object
   handed over stays alive for the whole call. Once the script has called
   os.exit, a call does nothing. */
#ifndef QM_SLB_LUA_CALL_H
#define QM_SLB_LUA_CALL_H

#include <cstddef>
#include <string>
#include <typeinfo>

#include <lua.hpp>

#include "slb/manager.h"
#include "slb/value.h"

namespace SLB {

/* A failure taken over from the critical error: its line and message, the
   very ones the critical error would print. */
struct CallFailure {
  int line = 0;
  std::string text;
  const char *global = nullptr; /* the name looked up, as the caller gave it */
};

class LuaCallBase {
public:
  LuaCallBase(const LuaCallBase &) = delete;
  LuaCallBase &operator=(const LuaCallBase &) = delete;

protected:
  /* Looks the global up (metamethods of the global table included) and
     references it; not a function: a failure. */
  LuaCallBase(lua_State *L, const char *globalName, CallFailure *failure);
  ~LuaCallBase(); /* releases the reference */

  /* Calls the function with one argument: nil for a null object, else a
     new not-owned instance value of cls. False after a failure taken over,
     or when the lookup failed. */
  bool callWithObject(void *object, const ClassInfo *cls, const char *typeName);

private:
  /* A critical error without failure_; else recorded there, and false. */
  bool fail(int line, const char *message, size_t length);
  bool fail(int line, const char *message);
  bool failFromValue(int line, int idx);

  static int lookup(lua_State *L);
  static int prepare(lua_State *L);
  static int finishDeferred(lua_State *L);
  static int release(lua_State *L);

  lua_State *L_;
  const char *name_;
  int ref_;
  CallFailure *failure_;
};

template <class Signature> class LuaCall;

template <class T> class LuaCall<void(T *)> : public LuaCallBase {
public:
  LuaCall(lua_State *L, const char *globalName, CallFailure *failure = nullptr)
      : LuaCallBase(L, globalName, failure) {}
  bool operator()(T *object) {
    return callWithObject(object, ClassTag<T>::info, typeid(T).name());
  }
};

} // namespace SLB

#endif
