/* When the studio's frames may start, on made-up times: the cap spaces
   them by the refresh period, vsync is trusted while it waits, and one that
   does not wait hands over to the cap. */
#include "studio/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const int64_t MS = 1000000;
const int64_t PERIOD = 1000 * MS / 60;

/* Frames that take workNs each, presented at once (or after the display's
   wait, presentNs): the time each one starts. */
std::vector<int64_t> run(FramePacer &pacer, int frames, int64_t workNs,
                         int64_t presentNs = 0) {
  std::vector<int64_t> starts;
  int64_t start = 5000 * MS;
  for (int i = 0; i < frames; i++) {
    starts.push_back(start);
    int64_t now = start + workNs + presentNs;
    int64_t due = pacer.afterPresent(now);
    EXPECT_GE(due, now);
    start = due;
  }
  return starts;
}

TEST(FramePacer, OffNeverWaits) {
  FramePacer pacer(FramePacer::Mode::OFF, PERIOD);
  std::vector<int64_t> starts = run(pacer, 100, 1 * MS);
  EXPECT_EQ(starts.back() - starts.front(), 99 * MS);
}

TEST(FramePacer, TheCapSpacesFramesByThePeriod) {
  FramePacer pacer(FramePacer::Mode::CAP, PERIOD);
  std::vector<int64_t> starts = run(pacer, 61, 1 * MS);
  for (size_t i = 2; i < starts.size(); i++)
    EXPECT_EQ(starts[i] - starts[i - 1], PERIOD) << i;
}

TEST(FramePacer, ALateFrameIsNotMadeUpForByABurst) {
  FramePacer pacer(FramePacer::Mode::CAP, PERIOD);
  run(pacer, 10, 1 * MS);
  int64_t late = 6000 * MS + 40 * MS; /* a frame that took 40 ms */
  EXPECT_EQ(pacer.afterPresent(late), late);
  EXPECT_EQ(pacer.afterPresent(late + MS), late + PERIOD);
}

struct VsyncCase {
  const char *name;
  int64_t presentNs; /* how long a present waits */
  FramePacer::Mode after;
};

TEST(FramePacer, VsyncIsTrustedWhileItWaits) {
  const VsyncCase cases[] = {
      {"AtTheRefreshRate", PERIOD - 2 * MS, FramePacer::Mode::VSYNC},
      {"SlowerFrames", 2 * PERIOD, FramePacer::Mode::VSYNC},
      {"ADisplayAThirdFaster", PERIOD * 3 / 4 - MS, FramePacer::Mode::VSYNC},
      {"PresentsThatDoNotWait", 0, FramePacer::Mode::CAP},
      {"TwiceTheRefreshRate", PERIOD / 2 - MS, FramePacer::Mode::CAP},
  };
  for (const VsyncCase &c : cases) {
    FramePacer pacer(FramePacer::Mode::VSYNC, PERIOD);
    std::vector<int64_t> starts = run(pacer, 3000, 1 * MS, c.presentNs);
    EXPECT_EQ(pacer.mode(), c.after) << c.name;
    if (c.after == FramePacer::Mode::CAP) { /* the cap paces from then on */
      EXPECT_EQ(starts.back() - starts[starts.size() - 2], PERIOD) << c.name;
    }
  }
}

} // namespace
