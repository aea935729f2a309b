/* The kit's critical errors. The file name in the report is fixed, so it
   does not depend on where the kit was built. */
#include "slb/critical_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "slb/error_text.h"

namespace SLB {

static const char *const KIT_FILE = "SLB.cpp";
static const char *const HEAD_FORMAT = "SLB Critical Error (%s:%d) -> ";
const char *const UNKNOWN_ERROR = "Unknown Error";
static CriticalHook criticalHook = nullptr;

void setCriticalHook(CriticalHook hook) { criticalHook = hook; }

void criticalError(int line, const char *message, size_t length) {
  std::fprintf(stderr, HEAD_FORMAT, KIT_FILE, line);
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
  ErrorText text(L, idx);
  if (!text)
    criticalError(line, UNKNOWN_ERROR);
  criticalError(line, text.data(), text.size());
}

std::string criticalReport(int line, const char *message, size_t length) {
  char head[64];
  int n = std::snprintf(head, sizeof head, HEAD_FORMAT, KIT_FILE, line);
  std::string text(head, n > 0 ? static_cast<size_t>(n) : 0);
  text.append(message, length);
  return text;
}

} // namespace SLB
