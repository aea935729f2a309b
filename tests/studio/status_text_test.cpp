/*
 * Checks that firstLines splits at newlines, ignores the empty piece after a final newline, and
 * adds "..." only when lines remain beyond the limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/status_text.h"

namespace {

TEST(StatusText, FirstLinesOfAReport) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(firstLines("", 3), Lines{});
  EXPECT_EQ(firstLines("one", 3), Lines{"one"});
  EXPECT_EQ(firstLines("one\ntwo\n", 3), (Lines{"one", "two"}));
  EXPECT_EQ(firstLines("a\n\nb", 3), (Lines{"a", "", "b"}));
  EXPECT_EQ(firstLines("a\nb\nc\nd\n", 2), (Lines{"a", "b", "..."}));
  EXPECT_EQ(firstLines("a\nb\n", 2), (Lines{"a", "b"}));
}

} // namespace
