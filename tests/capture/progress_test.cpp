/* The progress bar on a terminal: its line never reaches the last column,
   whatever the width, and gives up its parts in a fixed order. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "capture/progress.h"

namespace {

std::string bar(size_t filled, size_t width) {
  return "[" + std::string(filled, '=') + std::string(width - filled, ' ') + "] ";
}

} // namespace

TEST(ProgressLine, FitsEveryWidthAndKeepsWhatMattersMost) {
  const std::string all = "3600/7200 frames  0.33x real time  5:01.234 left";
  struct Case {
    int columns;
    std::string line;
  } cases[] = {
      {120, bar(15, 30) + all}, /* wide: the whole bar */
      {70, bar(9, 18) + all},   /* narrower: the bar narrows first, to ten */
      {62, bar(5, 10) + all},
      /* Then the speed goes, then the bar, then the time left. */
      {61, bar(13, 26) + "3600/7200 frames  5:01.234 left"},
      {45, bar(5, 10) + "3600/7200 frames  5:01.234 left"},
      {44, "3600/7200 frames  5:01.234 left"},
      {32, "3600/7200 frames  5:01.234 left"},
      {31, "3600/7200 frames"},
      {10, "3600/7200"},
      {0, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(progressLine(3600, 7200, 0.333, "5:01.234", c.columns), c.line)
        << c.columns << " columns";
  for (int columns = 1; columns < 130; columns++)
    EXPECT_LT(progressLine(7200, 7200, 123.45, "--:--.---", columns).size(),
              static_cast<size_t>(columns))
        << columns << " columns";
}

/* Redrawn in place: a shorter line covers what is left of the longer one. */
TEST(ProgressLine, RedrawsInPlaceOnATerminal) {
  char *bytes = nullptr;
  size_t size = 0;
  std::FILE *stream = open_memstream(&bytes, &size);
  ASSERT_NE(stream, nullptr);
  {
    Progress progress(10, 60, true, stream, 40);
    for (uint64_t done = 1; done <= 10; done++)
      progress.update(done);
    progress.finish();
  }
  std::fclose(stream);
  std::string text(bytes, size);
  free(bytes);
  ASSERT_EQ(text.back(), '\n');
  size_t start = 0;
  for (size_t at = text.find_first_of("\r\n"); at != std::string::npos;
       start = at + 1, at = text.find_first_of("\r\n", start))
    EXPECT_LT(at - start, 40u) << text.substr(start, at - start);
  EXPECT_NE(text.find("10/10 frames"), std::string::npos) << text;
}
