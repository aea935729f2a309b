/* Critical errors end the process: the report on standard error, then
   exit status 129 through the normal exit path (standard output is flushed). */
#ifndef QM_SLB_CRITICAL_H
#define QM_SLB_CRITICAL_H

#include <cstddef>

#include <lua.hpp>

namespace SLB {

/* The kit's lines for each critical error. */
enum CriticalLine {
  kLoadLine = 1696,   /* loading or running the main chunk */
  kLookupLine = 1043, /* finding a global to call */
  kCallLine = 1090,   /* a call into the script failed */
};

/* Called with the report's message after it is written, before the process
   ends: a program's chance to remove what it leaves half done. Null (the
   default) for none. */
using CriticalHook = void (*)(const char *message, size_t length);
void setCriticalHook(CriticalHook hook);

[[noreturn]] void criticalError(int line, const char *message, size_t length);
[[noreturn]] void criticalError(int line, const char *message);
/* The error value at idx as the message: a string, a number's text, or
   "Unknown Error". Reads without making Lua strings. */
[[noreturn]] void criticalErrorFromValue(lua_State *L, int line, int idx);

} // namespace SLB

#endif
