/*
 * A string gives its own bytes, a number text formatted into number_; any other type leaves data_
 * null, which the bool test reports.
 */
#include "slb/error_text.h"

#include <cstdio>

namespace SLB {

ErrorText::ErrorText(lua_State *L, int idx) {
  switch (lua_type(L, idx)) {
  case LUA_TSTRING:
    data_ = lua_tolstring(L, idx, &size_);
    break;
  case LUA_TNUMBER: {
    int n = std::snprintf(number_, sizeof number_, LUA_NUMBER_FMT,
                          lua_tonumberx(L, idx, nullptr));
    data_ = number_;
    size_ = static_cast<size_t>(n);
    break;
  }
  default:
    break;
  }
}

} // namespace SLB
