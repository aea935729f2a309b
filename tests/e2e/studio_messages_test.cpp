/* What the player leaves silent, the studio names once per reload on
   standard error; and its command line behaves like the tools people know. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "studio_harness.h"

namespace {

// One parameter row: the script saved as skript.lua, the fixture copied as lowrider.mp3, and the
// exact standard error the run must leave.
struct SilentCase {
  const char *name;
  std::string script;
  std::string music; /* fixture as lowrider.mp3, "" for none */
  std::string err;
};

// Googletest calls this to print a failing parameter, so a failure names the case instead of
// dumping the struct's bytes.
void PrintTo(const SilentCase &c, std::ostream *os) { *os << c.name; }

// Empty beat callbacks, so no case also trips over a missing callback.
const std::string callbacks = "function onBeat() end\nfunction onBeat16() end\n";
// Escape on the first frame ends the run with status 0, so standard error holds only what loading
// said.
const std::string quitAtOnce = "function onFrame() require('qmtest').escape() end\n";

class StudioSaysWhatThePlayerDoesNot : public testing::TestWithParam<SilentCase> {};

// The standard error is compared whole, so each warning must appear exactly once and in the order
// written.
TEST_P(StudioSaysWhatThePlayerDoesNot, OnStderr) {
  const SilentCase &c = GetParam();
  e2e::Options options;
  options.script = c.script;
  options.music = c.music;
  // Each pair is a name in the run's folder and the fixture copied there: a file that is no image,
  // and one whose header declares 30000 by 30000 pixels.
  options.copies = {{"not_an_image.png", "not_an_image.png"},
                    {"huge.png", "declares_30000x30000.png"}};
  e2e::Run run = e2e::runStudio(options);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timedOut);
}

// BadImagesOnceEach loads nope.png three times, twice at the top level and once in onFrame, yet
// expects one line. RendererInALocal calls escape before collectgarbage, yet the destroyed
// Renderer is still reported. In ATempoThatIsNone, tempo is the number 128, not a table.
const SilentCase silentCases[] = {
    {"BadImagesOnceEach",
     "r = SLB.demo.Renderer()\nlocal a, b = SLB.demo.Sprite(), SLB.demo.Sprite()\n"
     "a:load('nope.png')\na:load('nope.png')\nb:load('not_an_image.png')\n"
     "b:load('huge.png')\n" +
         callbacks +
         "function onFrame() b:load('nope.png') require('qmtest').escape() end\n",
     "short.mp3",
     "quavermoth-studio: image \"nope.png\" did not load: No such file or directory\n"
     "quavermoth-studio: image \"not_an_image.png\" did not load: Unsupported image "
     "format\n"
     "quavermoth-studio: image \"huge.png\" did not load: is 30000 px wide; the largest "
     "texture here is 16384\n"},
    {"MissingMusic", "r = SLB.demo.Renderer()\n" + callbacks + quitAtOnce, "",
     "quavermoth-studio: lowrider.mp3 is missing: the show runs without music\n"},
    {"MusicThatDoesNotDecode", "r = SLB.demo.Renderer()\n" + callbacks + quitAtOnce,
     "not_an_image.png",
     "quavermoth-studio: lowrider.mp3 could not be decoded: the show runs without "
     "music\n"},
    {"ATempoThatIsNone",
     "tempo = 128\nr = SLB.demo.Renderer()\n" + callbacks + quitAtOnce, "short.mp3",
     "quavermoth-studio: the global tempo is no table, so bars count at the player's 100 "
     "beats a minute\n"},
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

// Test names come from each row's name, so the names must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mistakes, StudioSaysWhatThePlayerDoesNot,
                         testing::ValuesIn(silentCases),
                         [](const testing::TestParamInfo<SilentCase> &info) {
                           return std::string(info.param.name);
                         });

// Bad arguments end with status 2 and print the error and then the usage on standard error. The
// help goes to standard output with status 0.
TEST(StudioCommandLine, HelpAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    // Both are matched as regular expressions, so literal brackets and dots must be escaped.
    std::string out, err; /* regular expressions */
  };
  const std::string usage =
      "usage: quavermoth-studio \\[FOLDER\\] \\[--start TIME\\] \\[--no-vsync\\]\n";
  // The help must start with the usage line and mention --start TIME somewhere after it.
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
    // The first argument names the case in a failure.
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << run.out;
    EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
  }
}

// The run's own folder has neither script nor music; the show lives in show/. The script prints
// whether lowrider.mp3 opens from its working directory, so "in the show" means the studio entered
// the folder given.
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
  // After "--" the next word is taken as the folder, so both forms must play the same show.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"show"}, {"--", "show"}}) {
    SCOPED_TRACE(args[0]);
    options.args = args;
    e2e::Run run = e2e::runStudio(options);
    // The line is expected twice, once for each onFrame call before the run ends.
    EXPECT_EQ(e2e::withoutFps(run.out),
              "GO!created renderer\nin the show\nin the show\ndestroyed renderer\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

} // namespace

/* os.exit ends the show, not the studio: the state closes as at shutdown,
   and Home, a move, R or a save starts the show again where the music is.
   The script asks for the restart itself before it calls os.exit. */
TEST(StudioExit, OsExitEndsTheShowUntilItStartsAgain) {
  // The first run leaves a "ran" file. A restarted run finds it, prints "again" and quits on its
  // first frame; the top-level return skips the case's ending.
  const std::string show = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
function onBeat() end
function onBeat16() end
local again = io.open("ran")
if again then
  again:close()
  print("again")
  function onFrame() qmtest.escape() end
  return
end
io.open("ran", "w"):close()
)";
  // The status is os.exit's code as the studio reports it: 300 shows as 300 % 256 = 44, no
  // argument or true gives 0, and false gives 1. The key cases press their key before the exit. In
  // the save case, the top level exits before any frame, so the test saves the script itself once
  // the message appears.
  const struct {
    const char *name;
    std::string ending; /* the rest of the first run's script */
    int status;
    bool bySave; /* the restart is a save, made by the test */
  } cases[] = {
      {"Home", "function onFrame() qmtest.key(qmtest.keys.home) os.exit(3) end\n", 3,
       false},
      {"Right", "function onFrame() qmtest.key(qmtest.keys.right) os.exit(300) end\n",
       300 % 256, false},
      {"PageDown", "function onFrame() qmtest.key(qmtest.keys.pagedown) os.exit() end\n",
       0, false},
      {"R", "function onFrame() qmtest.key(qmtest.keys.r) os.exit(true) end\n", 0, false},
      {"SaveAfterTheTopLevel", "os.exit(false)\n", 1, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Options options;
    options.script = show + c.ending;
    std::string script = options.script;
    if (c.bySave)
      options.steps = {{"starts it again\n", [script](const std::string &dir) {
                          e2e::saveFile(dir + "/skript.lua", script + "\n",
                                        e2e::SaveStyle::RenameOver);
                        }}};
    e2e::Run run = e2e::runStudio(options);
    // For example, the Right case expects "the show ended with status 44 (os.exit)", with the
    // parentheses escaped for the regular expression.
    std::string ended = "the show ended with status " + std::to_string(c.status) +
                        " \\(os.exit\\): Home, a move, a save or R starts it again\n";
    // The renderer is destroyed as the state closes on os.exit. Then the restarted state creates
    // one, prints "again", and destroys it at the escape.
    EXPECT_TRUE(
        std::regex_match(e2e::withoutFps(run.out),
                         std::regex("GO!created renderer\ndestroyed renderer\n" + ended +
                                    "created renderer\nagain\nreloaded skript.lua "
                                    "in [0-9]+ ms\ndestroyed renderer\n")))
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0); /* Escape quits, status 0 */
    EXPECT_FALSE(run.timedOut);
  }
}
