/* The tempo helper a show loads (lua/tempo.lua), in the player at several
   tempos: its counts and times, and its beat and sixteenth calls, made in
   exactly the frames where its counts change, once each. */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

/* Each tempo is watched over the same frames: every frame checks the calls
   against the counts of that frame's time and of the frame before, and the
   counts against the times the helper gives. The frames fall where the
   machine puts them; what is printed does not depend on it. */
const char *const WATCHER = R"(local Tempo = require "tempo"
local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local watches = {}
for i, t in ipairs(tempos) do
  watches[i] = {t = t, beat = t:beat(0), sixteenth = t:sixteenth(0), calls = 0, wrong = nil}
end
local function check(w, ok, what)
  if not ok and not w.wrong then w.wrong = what end
end
local done = false
function onFrame(v)
  if done then return end
  local now = v:time()
  local frame = {time = function() return now end} -- one reading for every check
  for _, w in ipairs(watches) do
    local t, beatCall, sixteenthCall = w.t, nil, nil
    t:callBeats(frame, function(f, b) check(w, f == frame, "r") beatCall = b end,
                function(_, s) sixteenthCall = s end)
    local b, s = t:beat(now), t:sixteenth(now)
    local at = " at " .. now .. " ms"
    check(w, beatCall == (b ~= w.beat and b or nil), "beat call " .. tostring(beatCall) .. at)
    check(w, sixteenthCall == (s ~= w.sixteenth and s or nil),
          "sixteenth call " .. tostring(sixteenthCall) .. at)
    check(w, b == math.floor(s / 4), "beat " .. b .. " of sixteenth " .. s)
    check(w, math.ceil(t:sixteenthTime(s)) <= now and now < math.ceil(t:sixteenthTime(s + 1)),
          "sixteenth " .. s .. at)
    check(w, t:bar(now) == math.floor(b / t.beatsPerBar), "bar" .. at)
    if beatCall then w.calls = w.calls + 1 end
    w.beat, w.sixteenth = b, s
  end
  if now >= 2000 then
    done = true
    for _, w in ipairs(watches) do
      local t = w.t
      print(("%g a minute, beat 1 at %g, %d a bar: %s"):format(t.bpm, t.firstBeat,
            t.beatsPerBar, w.wrong or (w.calls > 0 and "called as the counts changed" or "no call")))
      for _, ms in ipairs(probes) do io.write(t:label(ms), " ") end
      print(t:beatTime(1), t:barTime(1), t:at(17, 3, 2), t:position(1000))
    end
    qmtest.escape()
  end
end
function onBeat() end
function onBeat16() end
)";

TEST(TempoHelper, CountsAndCallsInThePlayer) {
  e2e::Options options;
  options.files["tempo.lua"] = e2e::sourceFile("lua/tempo.lua");
  options.script =
      "tempos = {require('tempo').new(100), require('tempo').new(128),\n"
      "  require('tempo').new(90, 250, 3), require('tempo').new(127.5, -100, 7)}\n"
      "probes = {0, 249, 250, 468, 469, 1875, 2400}\n" +
      std::string(WATCHER);
  e2e::Run run = e2e::runPlayer(options);
  EXPECT_EQ(
      e2e::withoutFps(run.out),
      "GO!created renderer\n"
      "100 a minute, beat 1 at 0, 4 a bar: called as the counts changed\n"
      "1.1.1 1.1.2 1.1.2 1.1.4 1.1.4 1.4.1 2.1.1 600\t2400\t39750\t1\t2\t3\n"
      /* a beat of 468.75 ms, a sixteenth of 117.1875 */
      "128 a minute, beat 1 at 0, 4 a bar: called as the counts changed\n"
      "1.1.1 1.1.3 1.1.3 1.1.4 1.2.1 2.1.1 2.2.1 468.75\t1875\t31054.6875\t1\t3\t1\n"
      /* before its first beat, the pickup bar 0 */
      "90 a minute, beat 1 at 250, 3 a bar: called as the counts changed\n"
      "0.3.3 0.3.4 1.1.1 1.1.2 1.1.2 1.3.2 2.1.1 916.66666666667\t2250\t33750\t1\t2\t1\n"
      "127.5 a minute, beat 1 at -100, 7 a bar: called as the counts changed\n"
      "1.1.1 1.1.3 1.1.3 1.2.1 1.2.1 1.5.1 1.6.2 370.58823529412\t3194.1176470588\t"
      "53664.705882353\t1\t3\t2\n"
      "destroyed renderer\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST(TempoHelper, RefusesATempoItCannotCount) {
  const struct {
    const char *call;
    const char *error;
  } cases[] = {
      {"Tempo.new()", "beats a minute must be a number from 1 to 1000, not nil"},
      {"Tempo.new('fast')", "beats a minute must be a number from 1 to 1000, not fast"},
      {"Tempo.new(0/0)", "beats a minute must be a number from 1 to 1000, not nan"},
      {"Tempo.new(1001)", "beats a minute must be a number from 1 to 1000, not 1001"},
      {"Tempo.new(120, 1/0)", "the first beat must be a number of milliseconds, not inf"},
      {"Tempo.new(120, 0, 3.5)",
       "beats a bar must be a whole number from 1 to 64, not 3.5"},
      {"Tempo.new(120, 0, 0)", "beats a bar must be a whole number from 1 to 64, not 0"},
  };
  std::string script = "local Tempo = require 'tempo'\n";
  for (const auto &c : cases)
    script += std::string("print(select(2, pcall(function() local t = ") + c.call +
              " return t end)))\n";
  script += "os.exit(0)\n";
  std::string expected = "GO!";
  for (const auto &c : cases)
    expected += std::string("skript.lua:") + "X" + ": tempo: " + c.error + "\n";
  e2e::Options options;
  options.files["tempo.lua"] = e2e::sourceFile("lua/tempo.lua");
  options.script = script;
  e2e::Run run = e2e::runPlayer(options);
  std::string out = run.out;
  /* the line of each call is its own: the error names the show's line */
  for (size_t at = 0; (at = out.find("skript.lua:", at)) != std::string::npos; at += 11) {
    size_t colon = out.find(':', at + 11);
    out.replace(at + 11, colon - at - 11, "X");
  }
  EXPECT_EQ(out, expected);
  EXPECT_EQ(run.status, 0);
}

} // namespace
