/* What the studio sends to the sound device, recorded by SDL's disk driver
   and compared with the decoder's own output: a reload leaves no gap, and
   after a seek the samples are the song's own from the target on. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "../audio/audio_test_util.h"
#include "studio_harness.h"

namespace {

std::vector<int16_t> recorded() {
  std::string bytes = readFile(e2e::lastRunDir() + "/out.raw");
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

size_t firstSound(const std::vector<int16_t> &s, size_t from = 0) {
  while (from < s.size() && s[from] == 0)
    from++;
  return from;
}

e2e::Options recording(const std::string &script) {
  e2e::Options options;
  options.script = script;
  options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "out.raw"}};
  return options;
}

/* How many samples of `written` from `at` equal `reference` from `from`. */
size_t matching(const std::vector<int16_t> &written, size_t at,
                const std::vector<int16_t> &reference, size_t from) {
  size_t n = 0;
  while (at + n < written.size() && from + n < reference.size() &&
         written[at + n] == reference[from + n])
    n++;
  return n;
}

const char *const quitAfterASecond = R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local started
function onFrame(v)
  started = started or v:time()
  if v:time() >= started + 1000 then qmtest.escape() onFrame = function() end end
end
function onBeat() end
function onBeat16() end
)";

TEST(StudioSound, NoGapAcrossAReload) {
  e2e::Options options = recording(std::string(R"(local qmtest = require "qmtest"
r = SLB.demo.Renderer()
local said
function onFrame(v)
  if not said and v:time() >= 800 then said = true print("ready") qmtest.flush() end
end
function onBeat() end
function onBeat16() end
)"));
  options.steps = {{"ready", [](const std::string &dir) {
                      e2e::saveFile(dir + "/skript.lua", quitAfterASecond,
                                    e2e::SaveStyle::RenameOver);
                    }}};
  e2e::Run run = e2e::runStudio(options);
  ASSERT_TRUE(std::regex_search(run.out, std::regex("reloaded skript.lua in")))
      << run.out;
  ASSERT_EQ(run.status, 0);
  std::vector<int16_t> written = recorded();
  std::vector<int16_t> reference = referenceDecode(fixturePath("short.mp3"));
  ASSERT_FALSE(reference.empty());
  size_t lead = firstSound(written) - firstSound(reference);
  size_t heard = std::min(written.size() - lead, reference.size());
  /* About 1.8 s were heard, the reload in the middle of them. */
  ASSERT_GT(heard, 44100u * 2 * 3 / 2);
  EXPECT_EQ(matching(written, lead, reference, 0), heard)
      << "the sound differs from the song after "
      << matching(written, lead, reference, 0) / 2 << " frames";
}

TEST(StudioSound, AfterASeekTheSongsOwnSamplesFromTheTarget) {
  /* Paused, so the target is exact; then played on for a second. */
  e2e::Options options = recording(R"(local qmtest = require "qmtest"
local keys = qmtest.keys
r = SLB.demo.Renderer()
local phase, since = 0
function onFrame(v)
  if phase == 0 and v:time() >= 500 then qmtest.key(keys.space) phase = 1
  elseif phase == 1 then qmtest.key(keys.right) phase = 2
  elseif phase == 2 then
    print("target " .. v:time())
    qmtest.key(keys.space)
    phase, since = 3, qmtest.ticks()
  elseif phase == 3 and qmtest.ticks() - since >= 1000 then
    qmtest.escape()
    phase = 4
  end
end
function onBeat() end
function onBeat16() end
)");
  e2e::Run run = e2e::runStudio(options);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("target ([0-9]+)\n"))) << run.out;
  ASSERT_EQ(run.status, 0);
  uint64_t target = std::stoul(m[1]);
  /* The first whole frame at which the clock reads target ms. */
  uint64_t targetSample = (target * 5780275 + 131071) / 131072 * 2;
  std::vector<int16_t> written = recorded();
  std::vector<int16_t> reference = referenceDecode(fixturePath("short.mp3"));
  size_t lead = firstSound(written) - firstSound(reference);
  size_t before = matching(written, lead, reference, 0);
  ASSERT_GT(before, 44100u * 2 / 2)
      << "half a second of the song before the pause, not " << before << " samples from "
      << lead << " of " << written.size();
  /* Then, after the pause's silence, the song's own samples from the target
     on, without a break to the end of the recording. The song itself may be
     silent at the target: then its sound begins where the song's does. */
  size_t at = firstSound(written, lead + before);
  size_t from = firstSound(reference, targetSample);
  ASSERT_LT(at, written.size());
  ASSERT_GT(written.size() - at, 44100u) << "less than half a second after the seek";
  EXPECT_EQ(matching(written, at, reference, from), written.size() - at)
      << "after the seek to " << target << " ms the sound is not the song's from there";
}

} // namespace
