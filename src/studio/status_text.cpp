/*
 * Splits text at each '\n' into at most maxLines lines, adding "..." only when text remains; empty
 * text gives no lines.
 */
#include "studio/status_text.h"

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
    // A final '\n' ends the loop, so "a\n" gives just "a".
    start = end + 1;
  }
  return lines;
}
