#include "slb/boundary.h"

#include <cstdio>
#include <exception>
#include <new>

namespace SLB {

/* Refusals still owed to raiseMemoryError: Lua asks once, and once more
   after an emergency collection when the collector is running. Main thread
   only, like the Lua state itself. */
static int refusalsLeft = 0;

bool refuseAllocation(const void *block, size_t typeTag, size_t newSize) {
  /* A new userdata of size 0 is what raiseMemoryError asks for. */
  if (refusalsLeft == 0 || block || typeTag != LUA_TUSERDATA || newSize > 64)
    return false;
  refusalsLeft--;
  return true;
}

/* Lua's own memory error: refusing the allocation makes Lua throw it, with
   its preallocated message and without running the message handler. */
static int raiseMemoryError(lua_State *L) {
  refusalsLeft = lua_gc(L, LUA_GCISRUNNING, 0) ? 2 : 1;
  lua_newuserdata(L, 0);
  /* Still here: the state's allocator is not the kit's. */
  refusalsLeft = 0;
  lua_pop(L, 1);
  lua_pushliteral(L, "not enough memory");
  return lua_error(L);
}

void Failure::catchCurrent() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc &) {
    kind_ = NoMemory;
  } catch (const std::exception &e) {
    kind_ = Message;
    std::snprintf(text_, sizeof text_, "%s", e.what());
  } catch (...) {
    kind_ = Unknown;
  }
}

int Failure::raise(lua_State *L) {
  switch (kind_) {
  case NoMemory:
    return raiseMemoryError(L);
  case Message:
    return luaL_error(L, "%s", text_);
  default:
    return luaL_error(L, "unknown C++ exception in a bound function");
  }
}

} // namespace SLB
