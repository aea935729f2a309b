/* --from and --to as bar positions, counted in the show's tempo once its
   top level has run (else in the player's), and the guide's show at
   another tempo, frame-exact: the same output on every machine. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "capture_show.h"
#include "guide_code.h"

namespace {

/* The guide's example that loads the tempo helper. */
std::string guideTempoExample() {
  // Takes the first Lua block of docs/scripting.md that requires "tempo", in the order
  // guideLuaBlocks returns them.
  for (const std::string &code : e2e::guideLuaBlocks(QM_SOURCE_DIR "/docs/scripting.md"))
    if (code.find("require \"tempo\"") != std::string::npos)
      return code;
  // No such block gives the empty string, which the ASSERT_NE in the test below turns into a
  // failure.
  return "";
}

/* Progress lines, then the summary. */
const std::string WROTE = "(quavermoth-capture: [0-9]+% [^\n]*\n)*"
                          "quavermoth-capture: wrote frames/: ";

TEST(CaptureTempo, TheGuidesShowFromBarToBarInItsOwnTempo) {
  std::string script = guideTempoExample();
  ASSERT_NE(script, "");
  e2e::Options options = capture::show(
      script, "short.mp3",
      {"-o", "frames/", "--fps", "25", "--size", "64x36", "--from", "b1", "--to", "b3"},
      {"white_8x8.png"});
  options.copies["flash.png"] = "white_8x8.png";
  // The helper comes from the source tree, so the show's require "tempo" finds it beside the
  // script in the run's folder.
  options.files["tempo.lua"] = e2e::sourceFile("lua/tempo.lua");
  e2e::Run run = capture::run(options);
  EXPECT_EQ(run.status, 0) << run.err;
  /* Frame 0 at 250 ms, beat 1 of bar 1: its call comes there. */
  EXPECT_EQ(run.out, "GO!created renderer\nbar 1.1.1\nbar 2.1.1\ndestroyed renderer\n");
  // The worked numbers: at 128 beats a minute a beat is 468.75 ms and a bar of 4 is 1875 ms. So b1
  // is 250 ms and b3 is 250 + 2 × 1875 = 4000 ms. The 3750 ms between them at 25 fps (40 ms a
  // frame) rounds up to 94 frames, which is 3.760 s.
  const std::string tempo =
      "at the show's tempo \\(128 beats a minute, 4 a bar, beat 1 at 0:00\\.250\\)\n";
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("quavermoth-capture: --from b1 is 0:00\\.250 " + tempo +
                          "quavermoth-capture: --to b3 is 0:04\\.000 " + tempo + WROTE +
                          "0:03\\.760 \\(94 frames at 25 fps\\)[^\n]*\n")))
      << run.err;
}

TEST(CaptureTempo, BarsOfAShowWithoutATempoAreThePlayers) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err; /* a regular expression */
  } cases[] = {
      {{"--from", "b2", "--to", "3000"},
       0,
       "quavermoth-capture: --from b2 is 0:02\\.400 at the player's tempo \\(100 beats a "
       "minute, 4 a bar, beat 1 at 0:00\\.000\\)\n" +
           WROTE + "0:00\\.600 \\(15 frames at 25 fps\\)[^\n]*\n"},
      {{"--from", "b2.5"},
       2,
       "quavermoth-capture: --from b2.5: out of range \\(a bar has 4 beats\\)\n"},
      {{"--from", "b3", "--to", "b2"},
       2,
       "quavermoth-capture: --from 0:04\\.800 is not before --to 0:02\\.400\n"},
  };
  // Player's tempo: 600 ms a beat and 2400 ms a bar from 0. b2 is 2400 ms, and to 3000 ms leaves
  // 600 ms, which is 15 frames. b3 is 4800 ms, so it is not before b2. b2.5 asks for a fifth beat.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = {"-o", "frames/", "--fps", "25", "--size", "64x36"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    e2e::Options options =
        capture::show(capture::FLASH_SHOW, "short.mp3", args, {"white_8x8.png"});
    e2e::Run run = capture::run(options);
    EXPECT_EQ(run.status, c.status);
    // Even the runs refused with status 2 print both renderer lines.
    EXPECT_EQ(run.out, "GO!created renderer\ndestroyed renderer\n");
    EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
  }
}

TEST(CaptureTempo, ATempoThatIsNoneIsSaidAndThePlayersCounts) {
  // A non-number bpm falls back to the player's 100 beats a minute. So b2.2, bar 2 beat 2, is 2400
  // + 600 = 3000 ms.
  e2e::Options options = capture::show(
      "tempo = {bpm = 'fast'}\n" + std::string(capture::FLASH_SHOW), "short.mp3",
      {"-o", "frames/", "--fps", "25", "--size", "64x36", "--from", "b2", "--to", "b2.2"},
      {"white_8x8.png"});
  e2e::Run run = capture::run(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::regex_match(
      run.err,
      std::regex(
          "quavermoth-capture: the global tempo has no bpm from 1 to 1000, so bars "
          "count at the player's 100 beats a minute\n"
          "quavermoth-capture: --from b2 is 0:02\\.400 at the player's tempo [^\n]*\n"
          "quavermoth-capture: --to b2\\.2 is 0:03\\.000 at the player's tempo [^\n]*\n" +
          WROTE + "0:00\\.600 \\(15 frames at 25 fps\\)[^\n]*\n")))
      << run.err;
}

} // namespace
