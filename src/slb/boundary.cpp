#include "slb/boundary.h"

#include <cstdio>
#include <exception>
#include <new>

namespace SLB {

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
    /* Lua's own memory message; it is preallocated, so pushing it cannot
       fail in turn. */
    lua_pushliteral(L, "not enough memory");
    return lua_error(L);
  case Message:
    return luaL_error(L, "%s", text_);
  default:
    return luaL_error(L, "unknown C++ exception in a bound function");
  }
}

} // namespace SLB
