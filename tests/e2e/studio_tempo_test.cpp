/* The studio in a show's own tempo, with the bundled music (76.8 s): moves
   and loops count in the show's bars, the tempo helper calls once after each
   jump, and a reload with a new tempo counts in it at once. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "studio_harness.h"

namespace {

e2e::Options tempoShow(const std::string &script) {
  e2e::Options options;
  options.music = "";
  options.files = {{"lowrider.mp3", e2e::sourceFile("demo/lowrider.mp3")},
                   {"tempo.lua", e2e::sourceFile("lua/tempo.lua")}};
  options.script = script;
  return options;
}

/* Paused first, then one key a step, as in the transport's test: the step's
   line gives the time it landed on, the helper's label there and the
   helper's calls since the key. */
const char *const STEPPER = R"(local qmtest = require "qmtest"
tempo = require("tempo").new(128) -- 1875 ms a bar
r = SLB.demo.Renderer()
local step, frame, at, beats, sixteenths, paused = 0, 0, 0, 0, 0
local function press(name)
  qmtest.key(qmtest.keys[name])
  frame, beats, sixteenths = 0, 0, 0
end
local function onTempoBeat() beats = beats + 1 end
local function onTempoSixteenth() sixteenths = sixteenths + 1 end
function onFrame(v)
  tempo:callBeats(v, onTempoBeat, onTempoSixteenth)
  frame = frame + 1
  if step == 0 then
    if v:time() >= 200 then step = 1 press("space") end
    return
  end
  if frame == 2 then at = v:time() end
  if frame < 4 then return end
  if step == 1 then paused = at end
  print(("%s %d %s beats %d sixteenths %d"):format(keys[step],
        step == 1 and 0 or at - (step == 2 and paused or 0), tempo:label(at), beats, sixteenths))
  step = step + 1
  if keys[step] then press(keys[step]) else qmtest.escape() onFrame = function() end end
end
function onBeat() end
function onBeat16() end
)";

TEST(StudioTempo, MovesCountInTheShowsBarsAndTheHelperCallsOnceAfterEach) {
  e2e::Run run = e2e::runStudio(tempoShow(
      "keys = {'space', 'right', 'home', 'right', 'right', 'left', 'pagedown', 'pageup', "
      "'pagedown', 'pagedown', 'pagedown', 'pagedown', 'pagedown', 'right', 'left', "
      "'home'}\n" +
      std::string(STEPPER)));
  std::string out = e2e::withoutFps(run.out);
  std::smatch m;
  /* From where it was paused (the music may cross a sixteenth or a beat
     before the pause is taken) a bar on, its place in the bar kept. */
  ASSERT_TRUE(std::regex_search(
      out, m,
      std::regex("space 0 1\\.([1-4]\\.[1-4]) beats [01] sixteenths [01]\n"
                 "right 1875 2\\.\\1 beats 1 sixteenths 1\n")))
      << out;
  EXPECT_EQ(m.suffix().str(),
            "home 0 1.1.1 beats 1 sixteenths 1\n"
            "right 1875 2.1.1 beats 1 sixteenths 1\n"
            "right 3750 3.1.1 beats 1 sixteenths 1\n"
            "left 1875 2.1.1 beats 1 sixteenths 1\n"
            "pagedown 16875 10.1.1 beats 1 sixteenths 1\n" /* 8 bars, no burst */
            "pageup 1875 2.1.1 beats 1 sixteenths 1\n"
            "pagedown 16875 10.1.1 beats 1 sixteenths 1\n"
            "pagedown 31875 18.1.1 beats 1 sixteenths 1\n"
            "pagedown 46875 26.1.1 beats 1 sixteenths 1\n"
            "pagedown 61875 34.1.1 beats 1 sixteenths 1\n"
            "pagedown 76800 41.4.4 beats 1 sixteenths 1\n" /* clamped to the song */
            "right 76800 41.4.4 beats 0 sixteenths 0\n"
            "left 74925 40.4.4 beats 1 sixteenths 1\n" /* 1800 ms into its bar */
            "home 0 1.1.1 beats 1 sixteenths 1\n"
            "destroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

/* Bar 3 at 128 beats a minute is 3750-5625 ms. */
const char *const LOOPING_SHOW = R"(local qmtest = require "qmtest"
tempo = require("tempo").new(128)
r = SLB.demo.Renderer()
local phase, last = "start", 0
function onFrame(v)
  local t = v:time()
  if phase == "start" then
    print(tempo:label(t):match("^3%.2%.") and "started on bar 3, beat 2" or tempo:label(t))
    qmtest.key(qmtest.keys.i) -- the loop from this bar's start, to the song's end
    phase = "from"
  elseif phase == "from" then
    qmtest.key(qmtest.keys.o) -- and to this bar's end
    phase = "looping"
  elseif phase == "looping" and t < last then
    print(last >= 5225 and "from the end of bar 3" or ("from " .. last))
    print(t >= 3750 and t < 4150 and "to its start" or ("to " .. t))
    qmtest.flush()
    phase = "saving"
  end
  last = t
end
function onBeat() end
function onBeat16() end
)";

/* Bar 3 at 200 beats a minute is 2400-3600 ms: the music, in 3750-5625,
   is out of the loop at once. */
const char *const FASTER_SHOW = R"(local qmtest = require "qmtest"
tempo = require("tempo").new(200)
r = SLB.demo.Renderer()
function onFrame(v)
  local t = v:time()
  print(t >= 2400 and t < 2800 and "at once at the start of the new bar 3" or ("at " .. t))
  qmtest.escape()
  onFrame = function() end
end
function onBeat() end
function onBeat16() end
)";

TEST(StudioTempo, TheLoopKeysTakeTheShowsBarsAndANewTempoCountsAtOnce) {
  e2e::Options options = tempoShow(LOOPING_SHOW);
  options.args = {"--start", "b3.2"};
  options.steps = {{"to its start\n", [](const std::string &dir) {
                      e2e::saveFile(dir + "/skript.lua", FASTER_SHOW,
                                    e2e::SaveStyle::RenameOver);
                    }}};
  e2e::Run run = e2e::runStudio(options);
  EXPECT_TRUE(std::regex_match(e2e::withoutFps(run.out),
                               std::regex("GO!created renderer\n"
                                          "started on bar 3, beat 2\n"
                                          "from the end of bar 3\nto its start\n"
                                          "created renderer\ndestroyed renderer\n"
                                          "reloaded skript.lua in [0-9]+ ms\n"
                                          "at once at the start of the new bar 3\n"
                                          "destroyed renderer\n")))
      << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST(StudioTempo, StartAtABarOfTheShow) {
  const struct {
    const char *start;
    const char *out, *err;
  } cases[] = {
      /* 90 a minute, beat 1 at 250 ms, 3 a bar: bar 2, beat 3 at 3583.33 ms */
      {"b2.3", "started on 2.3\n", ""},
      {"b2.4", "started on 1.1\n",
       "quavermoth-studio: --start b2.4: out of range (a bar has 3 beats), so the music "
       "starts at 0:00.000\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    e2e::Options options = tempoShow(R"(tempo = require("tempo").new(90, 250, 3)
r = SLB.demo.Renderer()
function onFrame(v)
  local t = v:time()
  -- its first frame, within a beat of the start
  print("started on " .. tempo:label(t < 250 and 250 or t):match("^%d+%.%d+"))
  require("qmtest").escape()
  onFrame = function() end
end
function onBeat() end
function onBeat16() end
)");
    options.args = {"--start", c.start};
    e2e::Run run = e2e::runStudio(options);
    EXPECT_EQ(e2e::withoutFps(run.out),
              std::string("GO!created renderer\n") + c.out + "destroyed renderer\n");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 0);
  }
}

} // namespace
