/* lowrider.mp3 as a demo maker might leave it: missing, broken, odd. The show
   always runs; a file that does not decode is no music (clock at 0, silent
   spectrum, no beats), and one that does is heard at the right speed. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "robust_inputs.h"

namespace {

/* Runs at least 30 frames and 1.5 s (music would have started by then),
   then tells what the script saw of the music. */
const char *const NO_MUSIC_SCRIPT = R"(
  local qmtest = require "qmtest"
  r = SLB.demo.Renderer()
  local started = qmtest.ticks()
  local frames, maxTime, loudBins, beatCalls, done = 0, 0, 0, 0, false
  function onFrame(r)
    if done then return end
    frames = frames + 1
    maxTime = math.max(maxTime, r:time(), r:beat())
    for k = 0, 255 do
      if r:getFFT(k) ~= 0 then loudBins = loudBins + 1 end
    end
    if frames >= 30 and qmtest.ticks() - started >= 1500 then
      done = true
      print("clock at " .. maxTime)
      print("beat calls " .. beatCalls)
      print("loud bins " .. loudBins)
      qmtest.quit()
    end
  end
  function onBeat() beatCalls = beatCalls + 1 end
  function onBeat16() beatCalls = beatCalls + 1 end
)";

struct NoMusicCase {
  const char *name;
  bool present; /* false: no lowrider.mp3 at all */
  std::string (*bytes)();
};

void PrintTo(const NoMusicCase &c, std::ostream *os) { *os << c.name; }

class RobustMusicMissing : public testing::TestWithParam<NoMusicCase> {};

TEST_P(RobustMusicMissing, RunsTheShowWithoutMusic) {
  const NoMusicCase &c = GetParam();
  e2e::Options options;
  options.script = NO_MUSIC_SCRIPT;
  options.music = "";
  if (c.present)
    options.files["lowrider.mp3"] = c.bytes();
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(
      e2e::withoutFps(run.out),
      "GO!created renderer\nclock at 0\nbeat calls 0\nloud bins 0\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RobustMusicMissing,
    testing::Values(
        NoMusicCase{"Missing", false, nullptr},
        NoMusicCase{"Empty", true, [] { return std::string(); }},
        NoMusicCase{"RandomBytes", true,
                    [] { return robust::randomBytes(256 * 1024, 5); }},
        NoMusicCase{"WavRenamed", true, [] { return robust::wavFile(44100, 2, 88200); }},
        NoMusicCase{"CutInsideTheFirstFrame", true,
                    [] { return robust::fixtureBytes("short.mp3").substr(0, 200); }},
        NoMusicCase{"OnlyAHugeId3Tag", true,
                    [] { return robust::withId3Tag("", 16 * 1024 * 1024); }}),
    [](const testing::TestParamInfo<NoMusicCase> &info) { return info.param.name; });

/* Waits for the clock to stand still (the end of the music) and reports where
   it stopped, the loudest spectrum bin one second in, and whether the last
   beat calls saw the final indices. */
const char *const PLAY_TO_END_SCRIPT = R"(
  local qmtest = require "qmtest"
  local lo, hi, expectBin = %d, %d, %d
  r = SLB.demo.Renderer()
  local started = qmtest.ticks()
  local last, stillSince, heard, loudest, done = -1, 0, false, nil, false
  local beatSeen, sixteenthSeen = 0, 0
  function onFrame(r)
    if done then return end
    local t = r:time()
    local best, bestBin = 0, -1
    for k = 0, 255 do
      local v = r:getFFT(k)
      if v > best then best, bestBin = v, k end
    end
    if best > 0 then heard = true end
    if t >= 1000 and not loudest then loudest = bestBin end
    if t ~= last then last, stillSince = t, qmtest.ticks() end
    local still = qmtest.ticks() - stillSince >= 1500
    if (t >= lo and still) or qmtest.ticks() - started > 40000 then
      done = true
      print(heard and "music heard" or "silence")
      if expectBin >= 0 then print("loudest bin " .. tostring(loudest)) end
      if t >= lo and t <= hi then print("clock stopped at the end")
      else print("clock stopped at " .. t) end
      if beatSeen == math.floor(t / 600) and sixteenthSeen == math.floor(t / 150) then
        print("beats followed the clock")
      else
        print("last beat " .. beatSeen .. ", last sixteenth " .. sixteenthSeen)
      end
      qmtest.quit()
    end
  end
  function onBeat(r) beatSeen = r:beat() end
  function onBeat16(r) sixteenthSeen = math.floor(r:time() / 150) end
)";

struct PlayedCase {
  const char *name;
  std::string (*bytes)();
  int lo, hi;     /* where the clock must stop, in ms */
  int loudestBin; /* -1: not checked */
};

void PrintTo(const PlayedCase &c, std::ostream *os) { *os << c.name; }

class RobustMusicPlayed : public testing::TestWithParam<PlayedCase> {};

TEST_P(RobustMusicPlayed, PlaysWhatDecodesAtTheRightSpeed) {
  const PlayedCase &c = GetParam();
  char script[4096];
  std::snprintf(script, sizeof script, PLAY_TO_END_SCRIPT, c.lo, c.hi, c.loudestBin);
  e2e::Options options;
  options.script = script;
  options.music = "";
  options.files["lowrider.mp3"] = c.bytes();
  options.timeoutSeconds = 90;
  e2e::Run run = e2e::runPlayer(options);
  std::string expected = "GO!created renderer\nmusic heard\n";
  if (c.loudestBin >= 0)
    expected += "loudest bin " + std::to_string(c.loudestBin) + "\n";
  expected += "clock stopped at the end\nbeats followed the clock\ndestroyed renderer\n";
  EXPECT_EQ(e2e::withoutFps(run.out), expected);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

/* short.mp3 is 96 kb/s: its frame 0 is the encoder's info frame, so cutting in
   frame 60 leaves 59 frames of 1152 samples (1541 ms); the decoder may drop
   the last few whose bit reservoir is gone. The 2 s files end at 2000 ms,
   the mono 48 kHz one too, because it is resampled to 44.1 kHz stereo; at
   48 kHz its sine would land in bin 13 instead of 12. */
INSTANTIATE_TEST_SUITE_P(
    Files, RobustMusicPlayed,
    testing::Values(PlayedCase{"Sine", [] { return robust::fixtureBytes("sine.mp3"); },
                               1980, 2010, 32},
                    PlayedCase{"TruncatedMidFrame",
                               [] {
                                 return robust::truncatedMidFrame(
                                     robust::fixtureBytes("short.mp3"), 60);
                               },
                               1100, 1541, -1},
                    PlayedCase{"HugeId3Tag",
                               [] {
                                 return robust::withId3Tag(
                                     robust::fixtureBytes("sine.mp3"), 16 * 1024 * 1024);
                               },
                               1980, 2010, 32},
                    PlayedCase{"Mono48kHz",
                               [] { return robust::fixtureBytes("mono48k.mp3"); }, 1980,
                               2010, 12}),
    [](const testing::TestParamInfo<PlayedCase> &info) { return info.param.name; });

/* A lowrider.mp3 that is not a regular file after following links is no
   music, found out at once: nothing opens a FIFO in a way that would wait for
   a writer for ever, and nothing reads a device that never ends. */
class RobustMusicPath : public testing::TestWithParam<robust::NotRegularCase> {};

TEST_P(RobustMusicPath, IsNoMusicAtOnce) {
  e2e::Options options;
  options.script = NO_MUSIC_SCRIPT;
  options.music = "";
  options.wrapper = robust::madeFirst(GetParam());
  options.timeoutSeconds = 30;
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(
      e2e::withoutFps(run.out),
      "GO!created renderer\nclock at 0\nbeat calls 0\nloud bins 0\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(NotRegularFiles, RobustMusicPath,
                         testing::ValuesIn(robust::notRegularFiles("lowrider.mp3")),
                         robust::caseName);

/* The control case: a link to a good file is followed and played. */
TEST(RobustMusicLink, ALinkToAGoodFilePlays) {
  char script[4096];
  std::snprintf(script, sizeof script, PLAY_TO_END_SCRIPT, 1980, 2010, 32);
  e2e::Options options;
  options.script = script;
  options.music = "";
  options.copies["song.mp3"] = "sine.mp3";
  options.wrapper = {"/bin/sh", "-c", "ln -s song.mp3 lowrider.mp3 && exec \"$0\""};
  options.timeoutSeconds = 90;
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\nmusic heard\nloudest bin 32\nclock stopped at the end\n"
            "beats followed the clock\ndestroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

} // namespace
