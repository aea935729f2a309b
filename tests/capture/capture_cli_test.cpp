/* quavermoth-capture from outside: its help, and every way a capture can be
   refused or fail, each with its message and status and nothing left at
   OUT. */
#include <gtest/gtest.h>

#include <regex>

#include "capture_show.h"

using capture::FLASH_SHOW;
using capture::USAGE;

namespace {

// A show that makes a renderer and defines onFrame, onBeat and onBeat16 as empty functions; later
// cases add to it or drop from it.
const char *const NO_CALLBACKS_SHOW = R"(
renderer = SLB.demo.Renderer()
function onFrame(r) end
function onBeat(r) end
function onBeat16(r) end
)";

} // namespace

// Help goes to standard output and begins with USAGE, with status 0 and nothing on standard error.
TEST(CaptureCli, HelpDescribesEveryOptionAndExitsZero) {
  e2e::Run run = capture::run(capture::show(FLASH_SHOW, "short.mp3", {"--help"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.compare(0, std::string(USAGE).size(), USAGE), 0) << run.out;
  for (const char *option : {"-o OUT", ".mp4", ".webm", "DIR/", "--fps N", "--from TIME",
                             "--to TIME", "--size WxH", "--quality Q", "--help"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

// Bad arguments end with status 2 and nothing on standard output. Standard error holds the
// program's name, the message and then USAGE.
TEST(CaptureCli, BadArgumentsGetOneLineTheUsageAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char *error;
  } cases[] = {
      {{"-o", "show.mp4", "--fps", "0"}, "--fps 0: must be a whole number from 1 to 240"},
      {{"-o", "show.mp4", "--fps", "241"},
       "--fps 241: must be a whole number from 1 to 240"},
      {{"-o", "show.mp4", "--from", "2000", "--to", "0:01"},
       "--from 0:02.000 is not before --to 0:01.000"},
      {{"-o", "show.mp4", "--from", "2000", "--to", "2000"},
       "--from 0:02.000 is not before --to 0:02.000"},
      {{"-o", "show.mov"},
       "show.mov: unknown extension (use .mp4, .webm, or a folder "
       "ending in /)"},
      {{"show.mp4"}, "missing -o OUT"},
      {{"-o", "show.mp4", "--loop"}, "unknown option --loop"},
      {{"-o", "show.mp4", "--to", "405:47.889"},
       "--to 405:47.889: out of range (the music clock ends at 405:47.888)"},
      {{"-o", "show.mp4", "--fps", "30", "--fps", "25"}, "--fps: given twice"},
  };
  for (const Case &c : cases) {
    e2e::Options options = capture::show(FLASH_SHOW, "short.mp3", c.args);
    e2e::Run run = capture::run(options);
    SCOPED_TRACE(c.error);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("quavermoth-capture: ") + c.error + "\n" + USAGE);
    // The folder must hold only the inputs the run was given, with nothing at OUT, not even part
    // of a file.
    EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
  }
}

// Status 1 comes where an input or OUT fails or the script ends the run, 129 where the script
// raises an error, and 2 where --from is not before the song's end. Standard output is empty where
// the input checks failed before the script ran. It lacks destroyed renderer where a script error
// ended the run. Frames count from --from at the run's fps. At 60 fps, 700 ms is frame 42, and the
// sixth onFrame call is frame 5 at 83.3 ms, shown as 0:00.083.
TEST(CaptureCli, BadInputsFailClearlyAndLeaveNothingAtOut) {
  const std::string nothing = "; nothing was written to show.mp4\n";
  struct Case {
    const char *name;
    std::string script;
    bool hasScript;
    const char *music;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err; /* a regular expression */
  } cases[] = {
      {"no script",
       "",
       false,
       "short.mp3",
       {"-o", "show.mp4"},
       1,
       "",
       "quavermoth-capture: no readable skript\\.lua in \\. \\(No such file or "
       "directory\\)\n"},
      {"no music",
       NO_CALLBACKS_SHOW,
       true,
       "",
       {"-o", "show.mp4"},
       1,
       "",
       "quavermoth-capture: no readable lowrider\\.mp3 in \\. \\(No such file or "
       "directory\\)\n"},
      {"music that is no MP3",
       NO_CALLBACKS_SHOW,
       true,
       "not_an_image.png",
       {"-o", "show.mp4"},
       1,
       "GO!created renderer\ndestroyed renderer\n",
       "quavermoth-capture: lowrider\\.mp3: cannot be decoded\n"},
      {"no such folder for OUT",
       NO_CALLBACKS_SHOW,
       true,
       "short.mp3",
       {"-o", "missing/show.mp4"},
       1,
       "",
       "quavermoth-capture: missing/show\\.mp4: No such file or directory\n"},
      {"an error in the top level",
       "renderer = SLB.demo.Renderer()\nerror('boom')\n",
       true,
       "short.mp3",
       {"-o", "show.mp4"},
       129,
       "GO!created renderer\n",
       "SLB Critical Error \\(SLB\\.cpp:1696\\) -> SLB Exception: \n(.|\n)*boom(.|\n)*\n"
       "quavermoth-capture: the script failed while skript\\.lua ran its top level, "
       "before the first frame" +
           nothing},
      {"an error in onFrame",
       std::string(NO_CALLBACKS_SHOW) +
           "function onFrame(r) if r:time() >= 700 then error('late') end end\n",
       true,
       "short.mp3",
       {"-o", "show.mp4"},
       129,
       "GO!created renderer\n",
       "SLB Critical Error \\(SLB\\.cpp:1090\\) -> SLB Exception: \n(.|\n)*late(.|\n)*\n"
       "quavermoth-capture: the script failed at frame 42 \\(music time 0:00\\.700\\)" +
           nothing},
      {"onBeat16 missing",
       "renderer = SLB.demo.Renderer()\nfunction onFrame(r) end\n"
       "function onBeat(r) end\n",
       true,
       "short.mp3",
       {"-o", "show.mp4", "--fps", "25", "--from", "1000"},
       129,
       "GO!created renderer\n",
       "SLB Critical Error \\(SLB\\.cpp:1043\\) -> No Lua function was found at the "
       "index "
       "you provided\\.\nquavermoth-capture: the script failed at frame 0 \\(music time "
       "0:01\\.000\\)" +
           nothing},
      {"os.exit with a failing status in onFrame",
       std::string(NO_CALLBACKS_SHOW) + "local n = 0\nfunction onFrame(r) n = n + 1\n"
                                        "  if n == 6 then os.exit(false) end end\n",
       true,
       "short.mp3",
       {"-o", "show.mp4"},
       1,
       "GO!created renderer\ndestroyed renderer\n",
       "quavermoth-capture: the script ended the run at frame 5 \\(music time "
       "0:00\\.083\\)" +
           nothing},
      {"os.exit at the top level",
       std::string(NO_CALLBACKS_SHOW) + "os.exit(true)\n",
       true,
       "short.mp3",
       {"-o", "show.mp4"},
       1,
       "GO!created renderer\ndestroyed renderer\n",
       "quavermoth-capture: the script ended the run while skript\\.lua ran its top "
       "level, before the first frame" +
           nothing},
      {"a start past the song",
       NO_CALLBACKS_SHOW,
       true,
       "short.mp3",
       {"-o", "show.mp4", "--from", "0:05.000"},
       2,
       "GO!created renderer\ndestroyed "
       "renderer\n",
       "quavermoth-capture: --from 0:05\\.000 is not before the end of the song "
       "\\(0:05\\.000\\)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Options options = capture::show(c.script, c.music, c.args);
    options.hasScript = c.hasScript;
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    /* Frames drawn before the failure may have shown progress. */
    std::string progress = "(quavermoth-capture: [0-9]+% [^\n]*\n)*";
    // regex_match must cover all of standard error, so nothing may follow the expected message.
    EXPECT_TRUE(std::regex_match(run.err, std::regex(progress + c.err))) << run.err;
    EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
  }
}

// A folder OUT that already holds a file is refused with status 1. The folder and its file are
// left in place, so frames is still listed.
TEST(CaptureCli, AFolderOutThatHoldsOtherFilesIsRefused) {
  e2e::Options options = capture::show(NO_CALLBACKS_SHOW, "short.mp3", {"-o", "frames/"});
  options.files["frames/notes.txt"] = "mine";
  e2e::Run run = capture::run(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quavermoth-capture: frames/: exists and is not an empty folder\n");
  EXPECT_EQ(capture::folderEntries(),
            (std::set<std::string>{"skript.lua", "lowrider.mp3", "frames"}));
}

/* A full disk, as a file size limit: the message names the file that did
   not fit and the limit's error, and nothing is left. The limit is per
   file: a large first picture passes it before the sound does. */
TEST(CaptureCli, DiskFullFailsCleanly) {
  // limit is handed to ulimit -f. file is a regular expression for the file the message must name.
  struct Case {
    const char *out, *size, *limit, *file;
  } cases[] = {{"show.mp4", "320x180", "40", "show\\.mp4"},
               {"frames/", "320x180", "40", "frames/audio\\.wav"},
               {"frames/", "1920x1080", "20", "frames/000000\\.png"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    e2e::Options options = capture::show(capture::MOVING_SHOW, "short.mp3",
                                         {"-o", c.out, "--size", c.size, "--to", "3000"},
                                         {"halves_64x32.png"});
    // sh -c applies the limit and then execs the capture command, which is appended after the sh
    // that stands as $0, so the capture runs under the limit.
    options.wrapper = {"sh", "-c",
                       std::string("ulimit -f ") + c.limit + " && exec \"$@\"", "sh"};
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, 1);
    // The message must be the last line of standard error; lines before it may be progress.
    EXPECT_TRUE(
        std::regex_search(run.err, std::regex(std::string("(^|\n)quavermoth-capture: ") +
                                              c.file + ": File too large\n$")))
        << run.err;
    EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
  }
}

/* On a narrow terminal the bar stays on its line: no redraw reaches the
   last column. */
TEST(CaptureCli, TheBarFitsANarrowTerminal) {
  e2e::Options options = capture::show(NO_CALLBACKS_SHOW, "short.mp3",
                                       {"-o", "show.mp4", "--size", "16x16"});
  /* script gives the capture a terminal, 40 columns wide. */
  options.wrapper = {"sh", "-c", "exec script -qec \"stty cols 40; exec $*\" /dev/null",
                     "sh"};
  // script -qec runs the command under a pseudo-terminal and ends with its status; stty sets the
  // width before the capture starts.
  e2e::Run run = capture::run(options);
  EXPECT_EQ(run.status, 0) << run.out;
  int bars = 0;
  size_t start = 0;
  // Lines are cut at both \r and \n, so each redraw of the bar counts as its own line. Lines
  // holding " frames" but not "wrote" are bar lines. Keeping them under 40 characters keeps the
  // last column free.
  for (size_t at = run.out.find_first_of("\r\n"); at != std::string::npos;
       start = at + 1, at = run.out.find_first_of("\r\n", start)) {
    std::string line = run.out.substr(start, at - start);
    if (line.find(" frames") == std::string::npos ||
        line.find("wrote") != std::string::npos)
      continue;
    bars++;
    EXPECT_LT(line.size(), 40u) << line;
  }
  // At least one bar must be found, or the width check above would pass on nothing.
  EXPECT_GT(bars, 0) << run.out;
}

TEST(CaptureCli, InterruptCleansUp) {
  // At the tenth frame the shell that popen starts sends SIGINT to its parent, the capture
  // process.
  e2e::Options options = capture::show(
      std::string(NO_CALLBACKS_SHOW) +
          "local n = 0\nfunction onFrame(r) n = n + 1\n"
          /* popen, not os.execute: system() ignores SIGINT while it waits */
          "  if n == 10 then io.popen('kill -INT $PPID'):close() end end\n",
      "short.mp3", {"-o", "show.mp4", "--size", "320x180"});
  e2e::Run run = capture::run(options);
  // 130 is 128 plus SIGINT's number 2. The renderer is still destroyed before the run ends.
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.out, "GO!created renderer\ndestroyed renderer\n");
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("quavermoth-capture: interrupted at frame [0-9]+ \\(music time "
                          "[0-9:.]+\\); nothing was written to show\\.mp4\n")))
      << run.err;
  EXPECT_EQ(capture::folderEntries(), capture::inputsOf(options));
}

/* No display and no sound server: video and sound drivers that would need
   them are named, and never used. */
TEST(CaptureCli, RunsHeadless) {
  e2e::Options options = capture::show(
      FLASH_SHOW, "short.mp3", {"-o", "show.mp4", "--size", "64x36", "--to", "700"},
      {"white_8x8.png"});
  // With these unset, the x11 and pulseaudio drivers asked for below have nothing to connect to.
  // The run must still end with status 0 and a show.mp4.
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "PULSE_SERVER"};
  options.env = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "pulseaudio"}};
  capture::withoutLeakCheck(options); /* it draws offscreen, with GL */
  e2e::Run run = capture::run(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "GO!created renderer\ndestroyed renderer\n");
  EXPECT_EQ(capture::folderEntries().count("show.mp4"), 1u);
}
