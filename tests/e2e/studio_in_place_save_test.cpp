/* Saves that write in place truncate the file first: the studio must never
   take the empty file it may see for a moment as the new script. */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "studio_harness.h"

namespace {

std::string show(const std::string &name, const std::string &onFrame) {
  return "print('" + name + " top')\nr = SLB.demo.Renderer()\nfunction onFrame() " +
         onFrame + " end\nfunction onBeat() end\nfunction onBeat16() end\n";
}

/* Every reload follows a top level that ran: an empty script prints none. */
void expectEveryReloadRanAScript(const std::string &out) {
  std::istringstream lines(out);
  std::string line;
  bool ran = false;
  int reloads = 0;
  while (std::getline(lines, line)) {
    if (line.size() > 4 && line.compare(line.size() - 4, 4, " top") == 0)
      ran = true;
    if (line.rfind("reload", 0) == 0) {
      EXPECT_TRUE(ran) << "reload " << reloads << " ran no script";
      EXPECT_EQ(line.rfind("reloaded skript.lua", 0), 0u) << line;
      ran = false;
      reloads++;
    }
  }
  EXPECT_GT(reloads, 0);
}

class StudioInPlaceSaves : public testing::TestWithParam<const char *> {};

/* A hundred saves by a shell command, at random moments against the
   studio's looks, then one that quits. */
TEST_P(StudioInPlaceSaves, NeverLoadAnEmptyScript) {
  const std::string command = GetParam();
  e2e::Options options;
  options.script = show("v0", "");
  options.steps = {{"v0 top\n", [command](const std::string &dir) {
                      std::mt19937 random(17);
                      for (int i = 1; i <= 100; i++) {
                        e2e::writeFile(dir + "/new", show("v" + std::to_string(i), ""));
                        /* A save every 25 to 45 ms: about when the last one
                           has settled and is read. */
                        auto next = std::chrono::steady_clock::now() +
                                    std::chrono::milliseconds(25 + random() % 21);
                        std::string run = "cd '" + dir + "' && " + command;
                        ASSERT_EQ(std::system(run.c_str()), 0);
                        std::this_thread::sleep_until(next);
                      }
                      e2e::saveFile(dir + "/skript.lua",
                                    show("end", "require('qmtest').escape()"),
                                    e2e::SaveStyle::RenameOver);
                    }}};
  e2e::Run run = e2e::runStudio(options);
  std::string out = e2e::withoutFps(run.out);
  expectEveryReloadRanAScript(out);
  EXPECT_TRUE(std::regex_search(out, std::regex("end top\ncreated renderer\ndestroyed "
                                                "renderer\nreloaded skript.lua in "
                                                "[0-9]+ ms\ndestroyed renderer\n$")))
      << out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

INSTANTIATE_TEST_SUITE_P(Commands, StudioInPlaceSaves,
                         testing::Values("cat new > skript.lua", "cp new skript.lua"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.index == 0 ? "Cat" : "Cp");
                         });

} // namespace
