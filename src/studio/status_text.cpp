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

std::vector<std::string> firstLines(const std::string &text, size_t maxLines) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    if (lines.size() == maxLines) {
      lines.push_back("...");
      break;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
