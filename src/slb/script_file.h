/* Loading the main script file: source text only, and only from a regular
   file. */
#ifndef QM_SLB_SCRIPT_FILE_H
#define QM_SLB_SCRIPT_FILE_H

#include <cstddef>

#include <lua.hpp>

namespace SLB {

/* luaL_loadfilex with mode "t", after refusing what is no regular file once
   symbolic links are followed: Lua does not check precompiled code, and a
   FIFO without a writer would block the open for ever. Same results as
   luaL_loadfilex; a refused path is LUA_ERRFILE with "cannot open PATH: ...". */
int loadScriptFile(lua_State *L, const char *path);

/* The same results, but the parser is fed a block at a time and gets no
   more once timeIsUp() (interrupt.h): the load then fails with
   timeIsUpMessage(), however far it got, since a parser fed a huge literal
   never looks at the clock itself. bytesRead tells how much of the file
   was read, so a caller can tell an empty file. */
int loadScriptFileWithin(lua_State *L, const char *path, size_t *bytesRead);

} // namespace SLB

#endif
