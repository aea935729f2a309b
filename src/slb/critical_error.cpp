/* The kit's critical errors. The file name in the report is fixed, so it
   does not depend on where the kit was built. */
#include "slb/critical_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "slb/error_text.h"

namespace SLB {

static const char *const KIT_FILE = "SLB.cpp";

void criticalError(int line, const char *message, size_t length) {
  std::fprintf(stderr, "SLB Critical Error (%s:%d) -> ", KIT_FILE, line);
  std::fwrite(message, 1, length, stderr);
  std::fflush(stderr);
  std::exit(129);
}

void criticalError(int line, const char *message) {
  criticalError(line, message, std::strlen(message));
}

void criticalErrorFromValue(lua_State *L, int line, int idx) {
  ErrorText text(L, idx);
  if (!text)
    criticalError(line, "Unknown Error"); /* the report's fixed text for such values */
  criticalError(line, text.data(), text.size());
}

} // namespace SLB
