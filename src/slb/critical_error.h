/* Critical errors end the process: the report on standard error, then
   exit status 129 through the normal exit path (standard output is flushed). */
#ifndef QM_SLB_CRITICAL_ERROR_H
#define QM_SLB_CRITICAL_ERROR_H

#include <cstddef>
#include <string>

#include <lua.hpp>

namespace SLB {

/* Fixed report codes, printed where "SLB Critical Error (SLB.cpp:%d)" shows a
   line number. They name no line of ours; callers of the player match them. */
enum CriticalLine {
  LOAD_LINE = 1696,   /* loading or running the main chunk */
  LOOKUP_LINE = 1043, /* finding a global to call */
  CALL_LINE = 1090,   /* a call into the script failed */
};

/* Called with the report's message after it is written, before the process
   ends: a program's chance to remove what it leaves half done. Null (the
   default) for none. */
using CriticalHook = void (*)(const char *message, size_t length);
void setCriticalHook(CriticalHook hook);

/* The text a critical error stands for a value that is neither a string nor
   a number. */
extern const char *const UNKNOWN_ERROR;

[[noreturn]] void criticalError(int line, const char *message, size_t length);
[[noreturn]] void criticalError(int line, const char *message);
/* The error value at idx as the message, or "Unknown Error" for a value that
   is neither a string nor a number. Makes no Lua string. */
[[noreturn]] void criticalErrorFromValue(lua_State *L, int line, int idx);

/* The very text criticalError(line, message, length) writes, for a program
   that reports a failure and goes on. May throw std::bad_alloc. */
std::string criticalReport(int line, const char *message, size_t length);

} // namespace SLB

#endif
