#include "slb/script_file.h"

namespace SLB {

int loadScriptFile(lua_State *L, const char *path) {
  return luaL_loadfilex(L, path, "t");
}

} // namespace SLB
