#include <gtest/gtest.h>

#include <string>

#include "studio/status_text.h"

namespace {

struct ClockCase {
  uint32_t ms;
  const char *clock;
  const char *barBeat;
};

TEST(StatusText, ClockAndBarBeatSixteenth) {
  const ClockCase cases[] = {
      {0, "0:00.000", "1.1.1"},
      {149, "0:00.149", "1.1.1"},
      {150, "0:00.150", "1.1.2"},
      {599, "0:00.599", "1.1.4"},
      {600, "0:00.600", "1.2.1"},
      {2399, "0:02.399", "1.4.4"},
      {2400, "0:02.400", "2.1.1"},
      {2550, "0:02.550", "2.1.2"},
      {61234, "1:01.234", "26.3.1"},
      {600000, "10:00.000", "251.1.1"},
      {4294967295u, "71582:47.295", "1789570.3.4"},
  };
  for (const ClockCase &c : cases) {
    EXPECT_EQ(formatClock(c.ms), c.clock) << c.ms;
    EXPECT_EQ(formatBarBeat(c.ms), c.barBeat) << c.ms;
  }
}

} // namespace
