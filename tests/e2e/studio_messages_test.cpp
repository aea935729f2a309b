/* What the player leaves silent, the studio names once per reload on
   standard error; and its command line behaves like the tools people know. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "studio_harness.h"

namespace {

struct SilentCase {
  const char *name;
  std::string script;
  std::string music; /* fixture as lowrider.mp3, "" for none */
  std::string err;
};

void PrintTo(const SilentCase &c, std::ostream *os) { *os << c.name; }

const std::string callbacks = "function onBeat() end\nfunction onBeat16() end\n";
const std::string quitAtOnce = "function onFrame() require('qmtest').escape() end\n";

class StudioSaysWhatThePlayerDoesNot : public testing::TestWithParam<SilentCase> {};

TEST_P(StudioSaysWhatThePlayerDoesNot, OnStandardError) {
  const SilentCase &c = GetParam();
  e2e::Options options;
  options.script = c.script;
  options.music = c.music;
  options.copies = {{"not_an_image.png", "not_an_image.png"}};
  e2e::Run run = e2e::runStudio(options);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

const SilentCase silentCases[] = {
    {"ImagesThatDoNotLoadOnceEach",
     "r = SLB.demo.Renderer()\nlocal a, b = SLB.demo.Sprite(), SLB.demo.Sprite()\n"
     "a:load('nope.png')\na:load('nope.png')\nb:load('not_an_image.png')\n" +
         callbacks +
         "function onFrame() b:load('nope.png') require('qmtest').escape() end\n",
     "short.mp3",
     "quavermoth-studio: image \"nope.png\" did not load: No such file or directory\n"
     "quavermoth-studio: image \"not_an_image.png\" did not load: Unsupported image "
     "format\n"},
    {"MissingMusic", "r = SLB.demo.Renderer()\n" + callbacks + quitAtOnce, "",
     "quavermoth-studio: lowrider.mp3 is missing: the show runs without music\n"},
    {"MusicThatDoesNotDecode", "r = SLB.demo.Renderer()\n" + callbacks + quitAtOnce,
     "not_an_image.png",
     "quavermoth-studio: lowrider.mp3 could not be decoded: the show runs without "
     "music\n"},
    {"NoRenderer", "require('qmtest').escape()\n" + callbacks, "short.mp3",
     "quavermoth-studio: no Renderer is alive after skript.lua ran, so onFrame, onBeat "
     "and onBeat16 are never called: construct one with SLB.demo.Renderer() and keep it "
     "in a global\n"},
    {"RendererInALocal",
     "local r = SLB.demo.Renderer()\n" + callbacks +
         "function onFrame() require('qmtest').escape() collectgarbage() end\n",
     "short.mp3",
     "quavermoth-studio: the Renderer was destroyed (kept only in a local and "
     "collected?), so the callbacks stop: keep it in a global\n"},
};

INSTANTIATE_TEST_SUITE_P(Mistakes, StudioSaysWhatThePlayerDoesNot,
                         testing::ValuesIn(silentCases),
                         [](const testing::TestParamInfo<SilentCase> &info) {
                           return std::string(info.param.name);
                         });

TEST(StudioCommandLine, HelpAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err; /* regular expressions */
  };
  const std::string usage =
      "usage: quavermoth-studio \\[FOLDER\\] \\[--start TIME\\] \\[--no-vsync\\]\n";
  const Case cases[] = {
      {{"--help"}, 0, usage + "(.|\n)*--start TIME(.|\n)*", ""},
      {{"--loud"}, 2, "", "quavermoth-studio: unknown option '--loud'\n" + usage},
      {{"--start", "soon"},
       2,
       "",
       "quavermoth-studio: bad TIME 'soon' for --start: use milliseconds, m:ss.sss or "
       "bBAR.BEAT.SIXTEENTH\n" +
           usage},
      {{"no-such-folder"},
       2,
       "",
       "quavermoth-studio: cannot enter folder 'no-such-folder': No such file or "
       "directory\n" +
           usage},
  };
  for (const Case &c : cases) {
    e2e::Options options;
    options.args = c.args;
    e2e::Run run = e2e::runStudio(options);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << run.out;
    EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
  }
}

TEST(StudioCommandLine, PlaysTheShowInTheFolderGiven) {
  e2e::Options options;
  options.hasScript = false;
  options.music = "";
  options.copies = {{"show/lowrider.mp3", "short.mp3"}};
  options.files = {
      {"show/skript.lua", "r = SLB.demo.Renderer()\n" + callbacks +
                              "function onFrame(v) print(io.open('lowrider.mp3') "
                              "and 'in the show' or 'elsewhere') "
                              "require('qmtest').escape() end\n"}};
  for (std::vector<std::string> args : {std::vector<std::string>{"show"}, {"--", "show"}}) {
    SCOPED_TRACE(args[0]);
    options.args = args;
    e2e::Run run = e2e::runStudio(options);
    EXPECT_EQ(e2e::withoutFps(run.out),
              "GO!created renderer\nin the show\nin the show\ndestroyed renderer\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

} // namespace

/* os.exit ends the studio as it ends the player: the normal way out, with the
   status asked for, from a callback or from the top level of a reload. */
TEST(StudioExit, OsExitEndsTheRunWithItsStatus) {
  struct Case {
    const char *name;
    std::string script;
    int status;
  };
  const std::string show = "r = SLB.demo.Renderer()\n" + callbacks;
  const Case cases[] = {
      {"InOnFrame", show + "function onFrame() os.exit(3) end\n", 3},
      {"AtTheTopLevel", show + "function onFrame() end\nos.exit(false)\n", 1},
      {"ClosingTheState", show + "function onFrame() os.exit(0, true) end\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Options options;
    options.script = c.script;
    e2e::Run run = e2e::runStudio(options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\ndestroyed renderer\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.timedOut);
  }
}
