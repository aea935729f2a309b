#include "studio/status_text.h"

#include <cstdio>

#include "studio/transport.h"

std::string formatClock(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u.%03u", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

std::string formatBarBeat(uint32_t ms) {
  char text[48];
  std::snprintf(text, sizeof text, "%u.%u.%u", ms / BAR_MS + 1, ms / 600 % 4 + 1,
                ms / 150 % 4 + 1);
  return text;
}
