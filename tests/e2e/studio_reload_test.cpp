/* The studio reloads skript.lua on every save while the music goes on, and
   a broken save never ends it: the player's report goes to standard error
   and the last good show (or, after a callback error, nothing) goes on. */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "studio_harness.h"

namespace fs = std::filesystem;

namespace {

/* The show that runs first: says when it is under way, and answers a "poke"
   file, so a test can tell that it still runs. */
const std::string firstShow = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local said = false
function onFrame(v)
  if not said and v:time() >= 300 then
    said = true
    print("v1 ready " .. v:time())
    qmtest.flush()
  end
  local poke = io.open("poke")
  if poke then
    poke:close()
    os.remove("poke")
    print("v1 still here")
    qmtest.flush()
  end
end
function onBeat() end
function onBeat16() end
)";

/* The fixed show: tells the music time of its first frame and quits. */
const std::string fixedShow = R"(local qmtest = require "qmtest"
print("v3 top")
r = SLB.demo.Renderer()
local first = true
function onFrame(v)
  if first then
    first = false
    print("v3 time " .. v:time())
    qmtest.escape()
  end
end
function onBeat() end
function onBeat16() end
)";

std::string scriptPath(const std::string &dir) { return dir + "/skript.lua"; }

e2e::Step save(const std::string &when, const std::string &script,
               e2e::SaveStyle style = e2e::SaveStyle::InPlace, bool inStderr = false) {
  return {when,
          [script, style](const std::string &dir) {
            e2e::saveFile(scriptPath(dir), script, style);
          },
          inStderr};
}

const std::string fixedEnd = "v3 top\ncreated renderer\ndestroyed renderer\n"
                             "reloaded skript.lua in [0-9]+ ms\n"
                             "v3 time ([0-9]+)\ndestroyed renderer\n";

class StudioReload : public testing::TestWithParam<e2e::SaveStyle> {};

std::string saveStyleName(const testing::TestParamInfo<e2e::SaveStyle> &info) {
  const char *const names[] = {"InPlace", "RenameOver", "DeleteAndCreate"};
  return names[static_cast<int>(info.param)];
}

TEST_P(StudioReload, TheNewScriptRunsAtTheSameMusicTime) {
  e2e::Options options;
  options.script = firstShow;
  options.steps = {save("v1 ready", fixedShow, GetParam())};
  e2e::Run run = e2e::runStudio(options);
  std::smatch m;
  std::string out = e2e::withoutFps(run.out);
  ASSERT_TRUE(std::regex_match(
      out, m, std::regex("GO!created renderer\nv1 ready ([0-9]+)\n" + fixedEnd)))
      << out;
  /* The music went on: the new script's first time() follows the old one's. */
  EXPECT_GE(std::stoul(m[2]), std::stoul(m[1]));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(SaveStyles, StudioReload,
                         testing::Values(e2e::SaveStyle::InPlace,
                                         e2e::SaveStyle::RenameOver,
                                         e2e::SaveStyle::DeleteAndCreate),
                         saveStyleName);

TEST(StudioReload, AnEditedImageIsDecodedAfresh) {
  e2e::Options options;
  options.copies = {{"pic.png", "white_8x8.png"}};
  options.script = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local s = SLB.demo.Sprite()
s:load("pic.png")
local said
function onFrame()
  s:setPosRotScaleAlpha(960, 540, 0, 1, 1)
  s:render()
  local x0, y0, x1, y1 = qmtest.bounds()
  local size = x0 and (x1 - x0 + 1) .. "x" .. (y1 - y0 + 1) or "nothing"
  if size ~= said then
    said = size
    print("image " .. size)
    qmtest.flush()
  end
  if size == "64x32" then qmtest.escape() end
end
function onBeat() end
function onBeat16() end
)";
  options.steps = {{"image 8x8", [](const std::string &dir) {
                      fs::copy_file(e2e::fixturePath("halves_64x32.png"),
                                    dir + "/new.png");
                      fs::rename(dir + "/new.png", dir + "/pic.png");
                    }}};
  e2e::Run run = e2e::runStudio(options);
  std::string out = e2e::withoutFps(run.out);
  EXPECT_TRUE(std::regex_match(out, std::regex("GO!created renderer\nimage 8x8\n"
                                               "created renderer\ndestroyed renderer\n"
                                               "reloaded skript.lua in [0-9]+ ms\n"
                                               "image 64x32\ndestroyed renderer\n")))
      << out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

struct BrokenSave {
  const char *name;
  std::string script;
  /* What the broken script's run writes before the studio's verdict. */
  std::string out;
  const char *callback; /* the one that fails after a load that succeeds, or "" */
};

void PrintTo(const BrokenSave &c, std::ostream *os) { *os << c.name; }

/* The report the player gives for the same script, and its exit status. */
e2e::Run playerRun(const std::string &script) {
  e2e::Options options;
  options.script = script;
  return e2e::runPlayer(options);
}

class StudioBrokenSave : public testing::TestWithParam<BrokenSave> {};

TEST_P(StudioBrokenSave, ReportsAsThePlayerAndGoesOn) {
  const BrokenSave &c = GetParam();
  e2e::Run player = playerRun(c.script);
  ASSERT_EQ(player.status, 129) << player.err;
  std::string report = player.err;
  if (report.back() != '\n')
    report += '\n'; /* the studio goes on writing */

  e2e::Options options;
  options.script = firstShow;
  std::string fixedOut;
  if (*c.callback) {
    /* The new state runs; its callbacks are held after the error. */
    options.steps = {save("v1 ready", c.script), save("SLB Critical Error", fixedShow,
                                                      e2e::SaveStyle::InPlace, true)};
    fixedOut = c.out + "reloaded skript.lua in [0-9]+ ms\n" + fixedEnd;
  } else {
    /* The last good state keeps the show: it still answers a poke. */
    options.steps = {save("v1 ready", c.script),
                     {"failed after",
                      [](const std::string &dir) { e2e::writeFile(dir + "/poke", ""); }},
                     save("v1 still here", fixedShow)};
    fixedOut = c.out +
               "reload of skript.lua failed after [0-9]+ ms: the last good script "
               "goes on\nv1 still here\n" +
               fixedEnd;
  }
  e2e::Run run = e2e::runStudio(options);
  std::string out = e2e::withoutFps(run.out);
  EXPECT_TRUE(std::regex_match(
      out, std::regex("GO!created renderer\nv1 ready [0-9]+\n" + fixedOut)))
      << out;
  /* A failed callback is named, with the music time and bar. */
  std::string where = *c.callback ? "quavermoth-studio: " + std::string(c.callback) +
                                        " failed at [0-9]:[0-9]{2}\\.[0-9]{3} \\(bar "
                                        "[0-9]+\\.[1-4]\\.[1-4]\\)\n"
                                  : "";
  EXPECT_EQ(run.err.substr(0, report.size()), report);
  EXPECT_TRUE(std::regex_match(run.err.substr(std::min(report.size(), run.err.size())),
                               std::regex(where)))
      << run.err;
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

const BrokenSave brokenSaves[] = {
    {"SyntaxError", "print('x')\nx = = 1\n", "", ""},
    /* The broken state made a Renderer of its own before it failed: the
       last good state still gets its callbacks. */
    {"TopLevelError",
     "r = SLB.demo.Renderer()\nprint('broken top')\nerror('at the top')\n",
     "created renderer\nbroken top\ndestroyed renderer\n", ""},
    {"ErrorInACallback",
     "print('broken top')\nr = SLB.demo.Renderer()\n"
     "function onFrame(v) error('in a frame') end\n"
     "function onBeat() end\nfunction onBeat16() end\n",
     "broken top\ncreated renderer\ndestroyed renderer\n", "onFrame"},
    {"MissingCallback",
     "print('broken top')\nr = SLB.demo.Renderer()\n"
     "function onFrame() end\nfunction onBeat() end\n",
     "broken top\ncreated renderer\ndestroyed renderer\n", "onBeat16"},
};

INSTANTIATE_TEST_SUITE_P(Saves, StudioBrokenSave, testing::ValuesIn(brokenSaves),
                         [](const testing::TestParamInfo<BrokenSave> &info) {
                           return std::string(info.param.name);
                         });

/* A script that leaves no Renderer alive can never draw: the last good show
   goes on, and the studio says why. */
TEST(StudioReload, ASaveWithoutARendererKeepsTheLastGoodShow) {
  e2e::Options options;
  options.script = firstShow;
  options.steps = {
      save("v1 ready", "print('no renderer')\nfunction onFrame() end\n"),
      {"failed after", [](const std::string &dir) { e2e::writeFile(dir + "/poke", ""); }},
      save("v1 still here", fixedShow)};
  e2e::Run run = e2e::runStudio(options);
  std::string out = e2e::withoutFps(run.out);
  EXPECT_TRUE(std::regex_match(
      out, std::regex("GO!created renderer\nv1 ready [0-9]+\nno renderer\nreload of "
                      "skript.lua failed after [0-9]+ ms: the last good script goes "
                      "on\nv1 still here\n" +
                      fixedEnd)))
      << out;
  EXPECT_EQ(run.err, "quavermoth-studio: no Renderer is alive after skript.lua ran, so "
                     "onFrame, onBeat and onBeat16 are never called: construct one with "
                     "SLB.demo.Renderer() and keep it in a global\n");
  EXPECT_EQ(run.status, 0);
}

TEST(StudioReload, AMissingScriptWaitsForItsCreation) {
  e2e::Options options;
  options.hasScript = false;
  options.steps = {save("", fixedShow, e2e::SaveStyle::InPlace, true)};
  options.steps[0].when = "cannot open skript.lua";
  e2e::Run run = e2e::runStudio(options);
  std::string out = e2e::withoutFps(run.out);
  EXPECT_TRUE(std::regex_match(out, std::regex("GO!v3 top\ncreated renderer\n"
                                               "reloaded skript.lua in [0-9]+ ms\n"
                                               "v3 time [0-9]+\ndestroyed renderer\n")))
      << out << "\n--- err:\n"
      << run.err;
  EXPECT_EQ(run.err, "SLB Critical Error (SLB.cpp:1696) -> cannot open skript.lua: No "
                     "such file or directory\n");
  EXPECT_EQ(run.status, 0);
}

} // namespace
