/* Every ```lua example of docs/scripting.md, run as skript.lua for two seconds
   of music: it must run without an error and end cleanly on Escape. */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "guide_code.h"
#include "harness.h"

namespace {

struct Example {
  int number;
  std::string code;
};

void PrintTo(const Example &e, std::ostream *os) { *os << "example " << e.number; }

std::vector<Example> guideExamples() {
  std::vector<Example> examples;
  for (const std::string &code : e2e::guideLuaBlocks(QM_SOURCE_DIR "/docs/scripting.md"))
    examples.push_back({static_cast<int>(examples.size()) + 1, code});
  return examples;
}

/* Appended to each example. A fragment (no onFrame of its own) gets a
   renderer and empty callbacks, so that it runs frames too. */
const char *const DRIVER = R"(
-- appended by the test
local qmtest = require "qmtest"
if not onFrame then
  testRenderer = SLB.demo.Renderer()
  function onFrame() end
  function onBeat() end
  function onBeat16() end
end
local exampleFrame, started = onFrame, qmtest.ticks()
function onFrame(r)
  exampleFrame(r)
  if qmtest.ticks() - started > 2000 then qmtest.escape() end
end
)";

class GuideExample : public testing::TestWithParam<Example> {};

TEST_P(GuideExample, RunsWithoutAnError) {
  const Example &example = GetParam();
  e2e::Options options;
  options.script = example.code + DRIVER;
  /* every image an example loads, as a small white square */
  static const std::regex loaded(":load\\(\"([^\"]+)\"\\)");
  for (std::sregex_iterator it(example.code.begin(), example.code.end(), loaded), end;
       it != end; ++it)
    options.copies[(*it)[1]] = "white_8x8.png";
  if (example.code.find("require \"tempo\"") != std::string::npos)
    options.files["tempo.lua"] = e2e::sourceFile("lua/tempo.lua"); /* as the guide says */
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  std::string out = e2e::withoutFps(run.out);
  const std::string last = "destroyed renderer\n";
  EXPECT_TRUE(out.size() >= last.size() &&
              out.compare(out.size() - last.size(), last.size(), last) == 0)
      << out;
}

INSTANTIATE_TEST_SUITE_P(ScriptingGuide, GuideExample, testing::ValuesIn(guideExamples()),
                         [](const testing::TestParamInfo<Example> &info) {
                           return "Example" + std::to_string(info.param.number);
                         });

} // namespace
