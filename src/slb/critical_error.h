/* Critical errors end the process: the report on standard error, then
   exit status 129 through the normal exit path (standard output is flushed). */
#ifndef QM_SLB_CRITICAL_ERROR_H
#define QM_SLB_CRITICAL_ERROR_H

#include <cstddef>

#include <lua.hpp>

namespace SLB {

/* Fixed report codes, printed where "SLB Critical Error (SLB.cpp:%d)" shows a
   line number. They name no line of ours; callers of the player match them. */
enum CriticalLine {
  LOAD_LINE = 1696,   /* loading or running the main chunk */
  LOOKUP_LINE = 1043, /* finding a global to call */
  CALL_LINE = 1090,   /* a call into the script failed */
};

[[noreturn]] void criticalError(int line, const char *message, size_t length);
[[noreturn]] void criticalError(int line, const char *message);
/* The error value at idx as the message, or "Unknown Error" for a value that
   is neither a string nor a number. Makes no Lua string. */
[[noreturn]] void criticalErrorFromValue(lua_State *L, int line, int idx);

} // namespace SLB

#endif
