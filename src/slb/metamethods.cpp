/*
 * Lua-facing handlers for instance values and class objects, each reading the value's block or
 * class through the value.h helpers. Garbage collection, equality, assignment, printing and
 * calling a class object each have one handler here.
 */
#include "slb/metamethods.h"

#include "slb/value.h"

namespace SLB {

int gcHandler(lua_State *L) {
  if (ValueBlock *block = toInstance(L, 1))
    destroyOwned(L, block);
  return 0;
}

/* Only called by Lua for two distinct values that share this handler. */
int eqHandler(lua_State *L) {
  ValueBlock *a = toInstance(L, 1);
  ValueBlock *b = toInstance(L, 2);
  // A non-instance, or two values of different classes, compares unequal; two values of the same
  // class raise an error, because no equality is bound.
  if (a && b && a->tag == b->tag)
    return luaL_error(L, "__eq metamethod called but no implementation was given");
  lua_pushboolean(L, 0);
  return 1;
}

int newindexHandler(lua_State *L) {
  return luaL_error(L, "(%p)__newindex metamethod not implemented",
                    lua_touserdata(L, lua_upvalueindex(1)));
}

int tostringHandler(lua_State *L) {
  const ClassInfo *cls = classOf(L, 1);
  if (!cls) {
    lua_pushliteral(L, "SLB value");
    return 1;
  }
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  // The brackets are always empty. A class "demo::Renderer" with a single method draw prints as
  // "Class(demo::Renderer) []" followed by "\n\tmethod draw".
  lua_pushfstring(L, "Class(%s) [%s]", cls->name.c_str(), "");
  luaL_addvalue(&b);
  for (const MethodEntry &m : cls->methods) {
    luaL_addstring(&b, "\n\tmethod ");
    luaL_addstring(&b, m.name.c_str());
  }
  luaL_pushresult(&b);
  return 1;
}

/* Calling a class object constructs; the script's arguments are ignored. */
int callHandler(lua_State *L) {
  const ClassInfo *cls =
      static_cast<const ClassInfo *>(lua_touserdata(L, lua_upvalueindex(1)));
  // allocate stays null when the instance policy gives no constructor, so calling such a class
  // raises an error instead of building an object.
  if (!cls->allocate)
    return luaL_error(L, "ClassInfo '%s' is abstract ( or doesn't have a constructor ) ",
                      cls->name.c_str());
  return pushNewOwned(L, cls);
}

} // namespace SLB
