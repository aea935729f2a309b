/* Loading the main script file: source text only. */
#ifndef QM_SLB_SCRIPT_FILE_H
#define QM_SLB_SCRIPT_FILE_H

#include <lua.hpp>

namespace SLB {

/* luaL_loadfilex with mode "t": Lua does not check precompiled code, and a
   damaged chunk can crash it. Same results as luaL_loadfilex. */
int loadScriptFile(lua_State *L, const char *path);

} // namespace SLB

#endif
