/* Pause, seek and loop through the keys, with the bundled music (76.8 s):
   the clock lands exactly on each target, beats are called once after a
   jump, and the loop wraps at its section's end. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "studio_harness.h"

namespace {

// Builds the options for a run with the bundled song among the show's files and the given script,
// with the options' music set to the empty string.
e2e::Options withDemoMusic(const std::string &script) {
  e2e::Options options;
  options.music = "";
  options.files = {{"lowrider.mp3", e2e::sourceFile("demo/lowrider.mp3")}};
  options.script = script;
  return options;
}

/* Runs one key a step: pressed in one frame, taken at the start of the next,
   whose time is the step's; the step's line comes two frames later, with the
   onBeat and onBeat16 calls made since the key. */
const char *const stepper = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local step, frame, at, beats, sixteenths = 0, 0, 0, 0, 0
local function press(name)
  qmtest.key(qmtest.keys[name])
  frame, beats, sixteenths = 0, 0, 0
end
function onFrame(v)
  frame = frame + 1
  if step == 0 then
    if v:time() >= 200 then step = 1 press("space") end
    return
  end
  if frame == 2 then at = v:time() end
  if frame < 4 then return end
  local name = keys[step]
  print(("%s %d beats %d sixteenths %d"):format(name, at, beats, sixteenths))
  step = step + 1
  if keys[step] then press(keys[step]) else qmtest.escape() onFrame = function() end end
end
function onBeat() beats = beats + 1 end
function onBeat16() sixteenths = sixteenths + 1 end
)";

// Paused, right and left move 2400 ms and pagedown and pageup move 19200 ms, so 2400 + 19200 gives
// 21600. From 60000 a pagedown would pass the song's 76800 ms, so it stops there, and a left from
// 0 stays at 0.
TEST(StudioTransport, SeeksLandExactlyAndAreClamped) {
  std::string script = "keys = {'space', 'home', 'left', 'right', 'pagedown', 'pageup', "
                       "'pagedown', 'pagedown', 'pagedown', 'pagedown', 'right', 'left', "
                       "'home'}\n";
  // The key list goes in front of the stepper because the stepper reads the global keys both when
  // it prints and when it picks the next key.
  e2e::Run run = e2e::runStudio(withDemoMusic(script + stepper));
  std::string out = e2e::withoutFps(run.out);
  std::smatch m;
  // The space step's time depends on when a frame first reached 200 ms, so the regex takes any
  // value there. Only the text after that line is compared exactly.
  ASSERT_TRUE(
      std::regex_search(out, m, std::regex("space ([0-9]+) beats 0 sixteenths 0\n")))
      << out;
  EXPECT_EQ(m.suffix().str(),               /* paused: each time is exactly the target */
            "home 0 beats 0 sixteenths 1\n" /* beat 0 all along */
            "left 0 beats 0 sixteenths 0\n" /* clamped: no change, no call */
            "right 2400 beats 1 sixteenths 1\n"
            "pagedown 21600 beats 1 sixteenths 1\n"
            "pageup 2400 beats 1 sixteenths 1\n"
            "pagedown 21600 beats 1 sixteenths 1\n"
            "pagedown 40800 beats 1 sixteenths 1\n"
            "pagedown 60000 beats 1 sixteenths 1\n"
            "pagedown 76800 beats 1 sixteenths 1\n" /* the end of the song */
            "right 76800 beats 0 sixteenths 0\n"
            "left 74400 beats 1 sixteenths 1\n"
            "home 0 beats 1 sixteenths 1\n"
            "destroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// After the pause, the script watches for a second of ticks that the frame time never changes.
// After play, it bounds the resumed time between the held value and the held value plus the ms
// elapsed since the second space.
TEST(StudioTransport, PauseHoldsTheClockAndPlayResumesFromTheSameMs) {
  e2e::Run run = e2e::runStudio(withDemoMusic(R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local phase, held, since, moved, pressed = "play", nil, 0, false, 0
function onFrame(v)
  local t = v:time()
  if phase == "play" and t >= 300 then
    qmtest.key(qmtest.keys.space)
    phase = "pausing"
  elseif phase == "pausing" then
    held, since, phase = t, qmtest.ticks(), "paused"
  elseif phase == "paused" then
    if t ~= held then moved = true end
    if qmtest.ticks() - since >= 1000 then
      print(moved and "the clock moved" or "held for a second")
      qmtest.key(qmtest.keys.space)
      pressed = qmtest.ms()
      phase = "resuming"
    end
  elseif phase == "resuming" then
    -- The music plays on from the key's handling to this read: no more than
    -- the time since the key was pushed (plus the clock's whole ms).
    local played = qmtest.ms() - pressed
    print((t >= held and t <= held + played + 1) and "resumed from the same ms"
          or ("resumed at " .. t .. " not " .. held))
    phase = "playing"
    since = qmtest.ticks()
  elseif phase == "playing" and qmtest.ticks() - since >= 300 then
    print(t > held and "playing on" or "still held")
    qmtest.escape()
    phase = "done"
  end
end
function onBeat() end
function onBeat16() end
)"));
  // Any other result line, such as "the clock moved" or "resumed at", would show up here as a
  // mismatch with its numbers in the output.
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\nheld for a second\n"
                                      "resumed from the same ms\nplaying on\n"
                                      "destroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// Starting at 36000 ms, the l key should loop the section around it. The script expects the first
// backward jump in time to come from about 38400 ms and land at about 19200 ms. The windows allow
// for how far apart frames fall.
TEST(StudioTransport, StartTimeThenTheLoopWrapsAtTheSectionsEnd) {
  e2e::Options options = withDemoMusic(R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local last
function onFrame(v)
  local t = v:time()
  if not last then
    print(t >= 36000 and t < 36200 and "started at 0:36" or ("started at " .. t))
    qmtest.key(qmtest.keys.l)
  elseif t < last then
    print(last >= 38300 and last < 38500 and "from the section's end" or ("from " .. last))
    print(t >= 19200 and t < 19300 and "to its start" or ("to " .. t))
    qmtest.escape()
    onFrame = function() end
  end
  last = t
end
function onBeat() end
function onBeat16() end
)");
  // "0:36" is read as minutes and seconds, which matches the script's check of 36000 to 36200 ms
  // on the first frame.
  options.args = {"--start", "0:36"};
  e2e::Run run = e2e::runStudio(options);
  EXPECT_EQ(e2e::withoutFps(run.out), "GO!created renderer\nstarted at 0:36\n"
                                      "from the section's end\nto its start\n"
                                      "destroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// In a single frame the script queues 300 motion events and then escape. The test expects exactly
// one more onFrame after that frame, so the burst must not hold back escape, and escape must not
// cut off the frame that takes it.
TEST(StudioTransport, EscapeIsTakenInTheFrameAfterABurstOfMotion) {
  e2e::Options options;
  options.script = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local after
function onFrame()
  if after then
    after = after + 1
    print("frames after the burst: " .. after)
  else
    qmtest.motion(300)
    qmtest.escape()
    after = 0
  end
end
function onBeat() end
function onBeat16() end
)";
  // No music or files are set for this run. Only the frame count matters, not the clock.
  e2e::Run run = e2e::runStudio(options);
  EXPECT_EQ(e2e::withoutFps(run.out),
            "GO!created renderer\nframes after the burst: 1\ndestroyed renderer\n");
  EXPECT_EQ(run.status, 0);
}

} // namespace
