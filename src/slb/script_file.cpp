#include "slb/script_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace SLB {

int loadScriptFile(lua_State *L, const char *path) {
  struct stat info;
  /* A path that cannot be examined is left to the load, which says why. */
  if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    const char *why =
        S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
    lua_pushfstring(L, "cannot open %s: %s", path, why);
    return LUA_ERRFILE;
  }
  return luaL_loadfilex(L, path, "t");
}

} // namespace SLB
