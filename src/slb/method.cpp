/*
 * Raises the argument errors of bound methods; neither function returns.
 */
#include "slb/method.h"

namespace SLB {

void raiseBadSelf(lua_State *L, const ClassInfo *expected) {
  if (lua_gettop(L) >= 1) {
    // checkedSelf only gets here when the block is missing or has no object, so a block of the
    // right class means its object was already destroyed. A class object used as self comes next,
    // and anything else falls through to the generic error.
    if (blockOfClass(L, 1, expected))
      luaL_error(L, "%s value used after its object was destroyed",
                 expected->name.c_str());
    if (isClassObject(L, 1))
      luaL_error(L, "Expected object of type %s at #%d", expected->name.c_str(), 1);
  }
  luaL_error(L, "Invalid object for this method");
  __builtin_unreachable(); /* luaL_error does not return */
}

void raiseArgCount(lua_State *L, int given, int expected) {
  luaL_error(L, "Error number of arguments (given %d -> expected %d)", given, expected);
  __builtin_unreachable();
}

} // namespace SLB
