/* The command line: every option's good and bad forms, and the messages. */
#include <gtest/gtest.h>

#include <vector>

#include "capture/capture_args.h"

namespace {

// argv[0] is the program's name, as on a real command line, so the words start at argv[1].
ArgsResult parse(std::vector<const char *> words, CaptureArgs &args, std::string &error) {
  std::vector<char *> argv = {const_cast<char *>("quavermoth-capture")};
  for (const char *w : words)
    argv.push_back(const_cast<char *>(w));
  return parseCaptureArgs(static_cast<int>(argv.size()), argv.data(), args, error);
}

} // namespace

// Only -o is given; every other field must keep its default.
TEST(CaptureArgs, Defaults) {
  CaptureArgs args;
  std::string error;
  ASSERT_EQ(parse({"-o", "show.mp4"}, args, error), ArgsResult::RUN) << error;
  EXPECT_EQ(args.folder, ".");
  EXPECT_EQ(args.out, "show.mp4");
  EXPECT_EQ(args.fps, 60);
  EXPECT_EQ(args.fromMs, 0u);
  EXPECT_FALSE(args.hasTo);
  EXPECT_EQ(args.width, 1920);
  EXPECT_EQ(args.height, 1080);
  EXPECT_EQ(args.quality, 85);
  EXPECT_TRUE(args.encode);
}

TEST(CaptureArgs, EveryOptionInBothForms) {
  CaptureArgs args;
  std::string error;
  // --from=1:02.5 is one minute and 2.5 seconds, 62500 ms. --to 70000 is plain milliseconds, and 0
  // is the lowest quality accepted.
  ASSERT_EQ(parse({"myshow", "-o", "frames/", "--fps", "25", "--from=1:02.5", "--to",
                   "70000", "--size=320x180", "--quality", "0"},
                  args, error),
            ArgsResult::RUN)
      << error;
  EXPECT_EQ(args.folder, "myshow");
  EXPECT_EQ(args.out, "frames/");
  EXPECT_EQ(args.fps, 25);
  EXPECT_EQ(args.fromMs, 62500u);
  EXPECT_TRUE(args.hasTo);
  EXPECT_EQ(args.toMs, 70000u);
  EXPECT_EQ(args.width, 320);
  EXPECT_EQ(args.height, 180);
  EXPECT_EQ(args.quality, 0);
  // 240 is the highest frame rate accepted. After --, a word that starts with a dash is taken as
  // FOLDER.
  CaptureArgs later;
  ASSERT_EQ(parse({"--output=a.webm", "--fps=240", "--", "-dashed"}, later, error),
            ArgsResult::RUN);
  EXPECT_EQ(later.out, "a.webm");
  EXPECT_EQ(later.fps, 240);
  EXPECT_EQ(later.folder, "-dashed");
}

// Words are read in order. An error met before -h ends parsing as BAD, while -h after good words
// still gives HELP.
TEST(CaptureArgs, HelpWinsOverEverything) {
  CaptureArgs args;
  std::string error;
  EXPECT_EQ(parse({"--help"}, args, error), ArgsResult::HELP);
  EXPECT_EQ(parse({"--fps", "0", "-h"}, args, error), ArgsResult::BAD); /* in order */
  EXPECT_EQ(parse({"-o", "x.mp4", "-h"}, args, error), ArgsResult::HELP);
}

// Each case must produce the whole message exactly. In the from-before-to messages times are
// rewritten as m:ss.sss, so 2000 and 0:02 both read 0:02.000, and equal times are refused. --f is
// a prefix of both --fps and --from. --fps= passes an empty value, which leaves a space before the
// colon. 405:47.889 is one millisecond past the clock's end.
TEST(CaptureArgs, BadArgumentsSayWhatIsWrong) {
  struct Case {
    std::vector<const char *> words;
    const char *error;
  } cases[] = {
      {{}, "missing -o OUT"},
      {{"-o"}, "-o: needs a value"},
      {{"-o", ""}, "-o: OUT is empty"},
      {{"-o", "show.avi"},
       "show.avi: unknown extension (use .mp4, .webm, or a folder "
       "ending in /)"},
      {{"-o", "show"},
       "show: unknown extension (use .mp4, .webm, or a folder ending in /)"},
      {{"-o", "a.mp4", "--fps", "0"}, "--fps 0: must be a whole number from 1 to 240"},
      {{"-o", "a.mp4", "--fps", "241"},
       "--fps 241: must be a whole number from 1 to 240"},
      {{"-o", "a.mp4", "--fps", "29.97"},
       "--fps 29.97: must be a whole number from 1 to "
       "240"},
      {{"-o", "a.mp4", "--fps=-5"}, "--fps -5: must be a whole number from 1 to 240"},
      {{"-o", "a.mp4", "--fps"}, "--fps: needs a value"},
      {{"-o", "a.mp4", "--from", "1:5"},
       "--from 1:5: not a time (milliseconds, m:ss.sss or bBAR.BEAT.SIXTEENTH)"},
      {{"-o", "a.mp4", "--from", "b3.1.5"},
       "--from b3.1.5: not a time (milliseconds, m:ss.sss or bBAR.BEAT.SIXTEENTH)"},
      {{"-o", "a.mp4", "--to", "-3"},
       "--to -3: not a time (milliseconds, m:ss.sss or bBAR.BEAT.SIXTEENTH)"},
      {{"-o", "a.mp4", "--to", "405:47.889"},
       "--to 405:47.889: out of range (the music clock ends at 405:47.888)"},
      {{"-o", "a.mp4", "--to", "99999999999"},
       "--to 99999999999: out of range (the music clock ends at 405:47.888)"},
      {{"-o", "a.mp4", "--from", "2000", "--to", "0:02"},
       "--from 0:02.000 is not before "
       "--to 0:02.000"},
      {{"-o", "a.mp4", "--from", "3000", "--to", "2000"},
       "--from 0:03.000 is not before "
       "--to 0:02.000"},
      {{"-o", "a.mp4", "--size", "320"},
       "--size 320: must be WxH, from 2x2 to 7680x4320"},
      {{"-o", "a.mp4", "--size", "0x0"},
       "--size 0x0: must be WxH, from 2x2 to 7680x4320"},
      {{"-o", "a.mp4", "--size", "8000x100"},
       "--size 8000x100: must be WxH, from 2x2 to "
       "7680x4320"},
      {{"-o", "a.mp4", "--size", "321x180"},
       "--size 321x180: .mp4 and .webm need even "
       "numbers"},
      {{"-o", "a.mp4", "--quality", "101"},
       "--quality 101: must be a whole number from 0 "
       "to 100"},
      {{"-o", "a.mp4", "--speed", "2"}, "unknown option --speed"},
      {{"-o", "a.mp4", "-x"}, "unknown option -x"},
      {{"-o", "a.mp4", "--f", "2"}, "ambiguous option --f"},
      {{"-o", "a.mp4", "--help=me"}, "--help: takes no value"},
      {{"-o", "a.mp4", "-o", "b.mp4"}, "-o: given twice"},
      {{"-o", "a.mp4", "--output=b.mp4"}, "--output: given twice"},
      {{"-o", "a.mp4", "--fps", "25", "--fps=30"}, "--fps: given twice"},
      {{"-o", "a.mp4", "--from", "1", "--from", "2"}, "--from: given twice"},
      {{"-o", "a.mp4", "--to", "b2", "--to", "b3"}, "--to: given twice"},
      {{"-o", "a.mp4", "--size", "64x36", "--size", "64x36"}, "--size: given twice"},
      {{"-o", "a.mp4", "--quality", "1", "--quality", "1"}, "--quality: given twice"},
      {{"-o", "a.mp4", "--fps=", "2"}, "--fps : must be a whole number from 1 to 240"},
      {{"one", "two", "-o", "a.mp4"}, "only one FOLDER, got 'one' and 'two'"},
  };
  for (const Case &c : cases) {
    // A fresh CaptureArgs and error for each case, so no case sees another's values.
    CaptureArgs args;
    std::string error;
    EXPECT_EQ(parse(c.words, args, error), ArgsResult::BAD) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

/* Bar positions wait for the show's tempo; then the span is checked. */
TEST(CaptureArgs, BarPositionsResolveInTheShowsTempo) {
  // At 128 bpm a beat is 60000 / 128 = 468.75 ms and a four-beat bar is 1875 ms. So b2 is 1875,
  // and b3.2 is 3750 + 468.75 = 4218.75, expected as 4219. With the default Tempo, b2 at 2400 and
  // b3.2 at 5400 give a 600 ms beat.
  Tempo at128;
  at128.bpm = 128;
  struct Case {
    std::vector<const char *> words;
    Tempo tempo;
    const char *error; /* empty: fromMs and toMs follow */
    // toMs stays 0 where --to is not given.
    uint32_t fromMs = 0, toMs = 0;
  } cases[] = {
      {{"--from", "b2", "--to", "b3.2"}, Tempo(), "", 2400, 5400},
      {{"--from", "b2", "--to", "b3.2"}, at128, "", 1875, 4219}, /* 4218.75 */
      {{"--from", "1000", "--to", "b2"}, at128, "", 1000, 1875},
      {{"--from", "b2"}, at128, "", 1875, 0},
      {{"--from", "b3", "--to", "b2"},
       Tempo(),
       "--from 0:04.800 is not before --to 0:02.400"},
      {{"--from", "b2", "--to", "2400"},
       Tempo(),
       "--from 0:02.400 is not before --to 0:02.400"},
      {{"--from", "b2.5"}, Tempo(), "--from b2.5: out of range (a bar has 4 beats)"},
      {{"--to", "b20000"},
       Tempo(),
       "--to b20000: out of range (the music clock ends at 405:47.888)"},
  };
  for (const Case &c : cases) {
    // words[1] is each case's first time value.
    SCOPED_TRACE(std::string(c.words[1]) + " " + describeTempo(c.tempo));
    std::vector<const char *> words = c.words;
    words.push_back("-o");
    words.push_back("a.mp4");
    CaptureArgs args;
    std::string error;
    ASSERT_EQ(parse(words, args, error), ArgsResult::RUN) << error; /* not yet known */
    // Bar positions and their range checks are settled here, so even b20000 parses. The
    // from-before-to check on them also waits until now.
    bool ok = resolveCaptureTimes(args, c.tempo, error);
    // An empty expected error stands for success.
    EXPECT_EQ(ok ? "" : error, c.error);
    if (ok) {
      EXPECT_EQ(args.fromMs, c.fromMs);
      EXPECT_EQ(args.toMs, c.toMs);
    }
  }
}

TEST(CaptureArgs, HelpNamesTheTimeForms) {
  // The help must show an example of each time form and name --from TIME.
  std::string help = captureHelp();
  for (const char *part : {"90500", "1:30.500", "b17", "b17.3.2", "--from TIME"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}
