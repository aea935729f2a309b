/* One call of a script global from native code:
     SLB::LuaCall<void(Renderer *)> call(L, "onFrame");  // looks it up now
     call(currentRenderer);
   Every step that can raise runs in protected mode; a failure is a critical
   error. The object handed over stays alive for the whole call. Once the
   script has called os.exit, a call does nothing. */
#ifndef QM_SLB_LUA_CALL_H
#define QM_SLB_LUA_CALL_H

#include <typeinfo>

#include <lua.hpp>

#include "slb/manager.h"
#include "slb/value.h"

namespace SLB {

class LuaCallBase {
public:
  LuaCallBase(const LuaCallBase &) = delete;
  LuaCallBase &operator=(const LuaCallBase &) = delete;

protected:
  /* Looks the global up (metamethods of the global table included) and
     references it; not a function: critical error. */
  LuaCallBase(lua_State *L, const char *globalName);
  ~LuaCallBase(); /* releases the reference */

  /* Calls the function with one argument: nil for a null object, else a
     new not-owned instance value of cls. */
  void callWithObject(void *object, const ClassInfo *cls, const char *typeName);

private:
  static int lookup(lua_State *L);
  static int prepare(lua_State *L);
  static int finishDeferred(lua_State *L);
  static int release(lua_State *L);

  lua_State *L_;
  int ref_;
};

template <class Signature> class LuaCall;

template <class T> class LuaCall<void(T *)> : public LuaCallBase {
public:
  LuaCall(lua_State *L, const char *globalName) : LuaCallBase(L, globalName) {}
  void operator()(T *object) {
    callWithObject(object, ClassTag<T>::info, typeid(T).name());
  }
};

} // namespace SLB

#endif
