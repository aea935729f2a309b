/* The studio presents in step with the display: on the dummy driver, whose
   display names no refresh rate, at most about 60 frames a second; with
   --no-vsync as fast as it can. */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "studio_harness.h"

namespace {

std::vector<int> fpsLines(const std::string &out) {
  std::vector<int> counts;
  static const std::regex line("FPS: (-?[0-9]+)\n");
  for (std::sregex_iterator m(out.begin(), out.end(), line), end; m != end; ++m)
    counts.push_back(std::stoi((*m)[1]));
  return counts;
}

/* One frame a 60 Hz display shows, and a few for where the second starts. */
const int PACED_MOST = 66;

TEST(StudioPacing, FramesKeepStepWithTheDisplayUnlessAskedNotTo) {
  struct Case {
    std::vector<std::string> args;
    bool paced;
  };
  const Case cases[] = {{{}, true}, {{"--no-vsync"}, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.paced ? "paced" : "--no-vsync");
    e2e::Options options;
    options.args = c.args;
    options.script = "r = SLB.demo.Renderer()\n"
                     "function onFrame(v) if v:time() >= 2500 then "
                     "require('qmtest').escape() end end\n"
                     "function onBeat() end\nfunction onBeat16() end\n";
    e2e::Run run = e2e::runStudio(options);
    EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\ndestroyed renderer\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    std::vector<int> counts = fpsLines(run.out);
    ASSERT_GE(counts.size(), 2u) << run.out;
    int most = *std::max_element(counts.begin(), counts.end());
    if (c.paced)
      EXPECT_LE(most, PACED_MOST) << run.out;
    else
      EXPECT_GT(most, PACED_MOST) << run.out;
  }
}

} // namespace
