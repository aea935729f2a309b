/* The runner's callbacks and who owns the renderer, through the real binary;
   each run ends through a real Escape or window-close event. */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

e2e::Run run(const std::string &script) {
  e2e::Options options;
  options.script = "local qmtest = require 'qmtest'\n" + script;
  return e2e::runPlayer(options);
}

// A clean run: expected output, empty standard error, status 0 and no timeout.
void expectClean(const e2e::Run &r, const std::string &out) {
  EXPECT_EQ(e2e::withoutFps(r.out), out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.timedOut);
}

// Replacing onBeat in frame 1 means that frame's beat check already calls newOnBeat; the original
// would raise. onBeat16 replaces itself on its first call, so "first sixteenth" and "replaced
// sixteenth" each appear once. The run escapes after 1300 time units, having counted at least two
// beats.
TEST(Callbacks, BeatRulesAndReplacedCallbacks) {
  /* Counters are reset in onFrame, so checkBeats of one frame is seen alone. */
  e2e::Run r = run(R"(
r = SLB.demo.Renderer()
local frame, beatsNow, sixteenthsNow, beats = 0, 0, 0, 0
function onFrame(v)
  frame = frame + 1
  beatsNow, sixteenthsNow = 0, 0
  assert(SLB.rawptr(v) == SLB.rawptr(r) and not rawequal(v, r))
  -- replaced in onFrame: the same frame's checkBeats uses the new one
  if frame == 1 then onBeat = newOnBeat end
  if v:time() > 1300 and not quitting then
    quitting = true
    print("beats " .. (beats >= 2 and "ok" or tostring(beats)))
    qmtest.escape()
  end
end
onBeat = function() error("the replaced onBeat was called") end
function newOnBeat(v)
  beatsNow, beats = beatsNow + 1, beats + 1
  assert(beatsNow == 1, "two onBeat in one frame")
  assert(v:beat() ~= 0, "onBeat at beat 0")
end
function onBeat16(v)
  sixteenthsNow = sixteenthsNow + 1
  assert(v:time() >= 150, "onBeat16 at sixteenth 0")
  print("first sixteenth")
  -- replaced by itself: the next call uses the new one
  onBeat16 = function(v)
    sixteenthsNow = sixteenthsNow + 1
    assert(sixteenthsNow == 1, "two onBeat16 in one frame")
    if not said then said = true print("replaced sixteenth") end
  end
end
)");
  expectClean(r, "GO!created renderer\n"
                 "first sixteenth\n"
                 "replaced sixteenth\n"
                 "beats ok\n"
                 "destroyed renderer\n");
}

// qmtest.quit ends the run normally. The kept Sprite prints nothing as the state closes, so only
// the Renderer's destruction follows.
TEST(Callbacks, WindowCloseEndsTheRunAndTheStateCloses) {
  e2e::Run r =
      run("r = SLB.demo.Renderer()\n"
          "keep = SLB.demo.Sprite()\n"
          "function onFrame() if not sent then sent = true qmtest.quit() end end\n"
          "function onBeat() end function onBeat16() end\n");
  expectClean(r, "GO!created renderer\ndestroyed renderer\n");
}

// The values passed to onFrame do not own the renderer: collecting the five stored ones prints no
// destruction, and frames 6 to 8 leave three in seen.
TEST(Ownership, CollectedNotOwnedValuesWriteNothing) {
  e2e::Run r = run(R"(
r = SLB.demo.Renderer()
local seen, frame = {}, 0
function onFrame(v)
  frame = frame + 1
  seen[#seen + 1] = v
  if frame == 5 then seen = {} collectgarbage() collectgarbage() end
  if frame == 8 then print("still current", #seen) qmtest.escape() end
end
function onBeat() end
function onBeat16() end
)");
  expectClean(r, "GO!created renderer\nstill current\t3\ndestroyed renderer\n");
}

// A Renderer made by the script is destroyed as soon as its value is collected, before "collected"
// is printed.
TEST(Ownership, OwnedRendererDiesWithItsValue) {
  e2e::Run r = run(R"(
local dropped = SLB.demo.Renderer()
dropped = nil
collectgarbage() collectgarbage()
print("collected")
r = SLB.demo.Renderer()
function onFrame() qmtest.escape() end
function onBeat() end
function onBeat16() end
)");
  expectClean(r, "GO!created renderer\n"
                 "destroyed renderer\n"
                 "collected\n"
                 "created renderer\n"
                 "destroyed renderer\n");
}

// Dropping r and collecting inside onFrame still leaves v usable until the call returns; the
// destruction is printed after "end of call".
TEST(Ownership, CallbackRendererLivesUntilTheCallReturns) {
  /* The script drops its only reference and collects during the call: the
     renderer is destroyed after onFrame, and the same frame's beat calls,
     if due, receive nil. */
  e2e::Run r = run(R"(
r = SLB.demo.Renderer()
function onFrame(v)
  if gone then return end
  qmtest.escape()
  r = nil
  collectgarbage() collectgarbage()
  print(v:getFFT(0) == v:getFFT(0), v:time() >= 0, SLB.rawptr(v) ~= nil)
  print("end of call")
  gone = true
end
function onBeat(v) assert(not gone or v == nil) end
function onBeat16(v) assert(not gone or v == nil) end
)");
  expectClean(r, "GO!created renderer\n"
                 "true\ttrue\ttrue\n"
                 "end of call\n"
                 "destroyed renderer\n");
}

// After destruction, calling a kept value raises a use-after-destruction error. SLB.type still
// names the class, but rawptr gives nil.
TEST(Ownership, KeptValueOfADestroyedRendererRaises) {
  /* The finaliser of `watch` (marked before the renderer, so run after it as
     the state closes) uses a value kept from a callback. */
  e2e::Run r = run(R"(
watch = setmetatable({}, {__gc = function()
  print(pcall(kept.time, kept))
  print(SLB.type(kept), SLB.rawptr(kept))
end})
r = SLB.demo.Renderer()
function onFrame(v) kept = v qmtest.escape() end
function onBeat() end
function onBeat16() end
)");
  expectClean(r, "GO!created renderer\n"
                 "destroyed renderer\n"
                 "false\tdemo::Renderer value used after its object was destroyed\n"
                 "demo::Renderer\tnil\n");
}

// Every frame asserts that v is b, the later Renderer. Once a is collected in frame 3, the beat
// callbacks may only receive nil.
TEST(Ownership, TwoRenderers) {
  /* The later one is current; destroying the other empties the slot. */
  e2e::Run r = run(R"(
a = SLB.demo.Renderer()
b = SLB.demo.Renderer()
local frame = 0
function onFrame(v)
  frame = frame + 1
  assert(SLB.rawptr(v) == SLB.rawptr(b), "not the latest renderer")
  if frame == 3 then
    print("got b")
    qmtest.escape()
    a = nil collectgarbage() collectgarbage()
  end
end
function onBeat(v) assert(frame < 3 or v == nil) end
function onBeat16(v) assert(frame < 3 or v == nil) end
)");
  expectClean(r, "GO!created renderer\n"
                 "created renderer\n"
                 "got b\n"
                 "destroyed renderer\n"
                 "destroyed renderer\n");
}

// Collecting the copy destroys it at once, so its destruction is printed before "after". The
// expected output leaves no room for "called again", so onFrame does not run after frame 2.
TEST(Ownership, CopyDiesWithItsValueAndEmptiesTheSlot) {
  e2e::Run r = run(R"(
r = SLB.demo.Renderer()
local frame = 0
function onFrame(v)
  frame = frame + 1
  if frame == 2 then
    qmtest.escape()
    local c = SLB.copy(v)
    print(SLB.type(c), c:getFFT(7) == v:getFFT(7))
    c = nil collectgarbage() collectgarbage()
    print("after")
  end
  if frame > 2 then print("called again") end
end
function onBeat() end
function onBeat16() end
)");
  expectClean(r, "GO!created renderer\n"
                 "demo::Renderer\ttrue\n"
                 "destroyed renderer\n"
                 "after\n"
                 "destroyed renderer\n");
}

} // namespace
