/* The kit's critical errors. The file name in the report is fixed, so it
   does not depend on where the kit was built. */
#include "slb/critical.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace SLB {

static const char *const kitFile = "SLB.cpp";
static CriticalHook criticalHook = nullptr;

void setCriticalHook(CriticalHook hook) { criticalHook = hook; }

void criticalError(int line, const char *message, size_t length) {
  std::fprintf(stderr, "SLB Critical Error (%s:%d) -> ", kitFile, line);
  std::fwrite(message, 1, length, stderr);
  std::fflush(stderr);
  if (CriticalHook hook = criticalHook) {
    criticalHook = nullptr; /* once, even if the hook itself fails critically */
    hook(message, length);
  }
  std::exit(129);
}

void criticalError(int line, const char *message) {
  criticalError(line, message, std::strlen(message));
}

void criticalErrorFromValue(lua_State *L, int line, int idx) {
  size_t length;
  switch (lua_type(L, idx)) {
  case LUA_TSTRING: {
    const char *text = lua_tolstring(L, idx, &length);
    criticalError(line, text, length);
  }
  case LUA_TNUMBER: {
    char text[LUAI_MAXNUMBER2STR];
    int n =
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumberx(L, idx, nullptr));
    criticalError(line, text, static_cast<size_t>(n));
  }
  default:
    criticalError(line, "Unknown Error");
  }
}

} // namespace SLB
