/* The clock on real sound servers, each started privately by the test:
   PulseAudio, and PipeWire through its PulseAudio server and through its own
   protocol. The clock must be where the server says the sound is: its own
   word on our stream, asked for afresh (bassServerHeard), within 2 ms. That
   word is read as the output reads it; whether the reading matches the
   sound itself is measured against a recording, by
   bench/audio/sound_offset.sh. */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/bass_probe.h"
#include "audio_test_util.h"
#include "servers/sound_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const int64_t TWO_MS = 2 * 441 / 10;
/* Readings to judge by: 60 ms' worth. */
const size_t MIN_READINGS = 30;

struct ServerCase {
  const char *name;
  const char *server; /* what sound_server.sh starts */
  const char *driver; /* SDL_AUDIODRIVER: the protocol SDL would play on */
  const char *output; /* the stream of our own that plays: PipeWire's own
                         protocol where PipeWire serves PulseAudio's */
};

void PrintTo(const ServerCase &c, std::ostream *out) { *out << c.name; }

/* One reading: the clock, and the server's word taken between two readings
   of the clock, so both stand for one moment. */
struct Sample {
  double seconds; /* since the first sample of the test */
  int64_t clock, server;
};

class ServerClock : public testing::TestWithParam<ServerCase> {
protected:
  void SetUp() override {
    server_.reset(new SoundServer(GetParam().server));
    if (!server_->up())
      GTEST_SKIP() << "no " << GetParam().server << " server here: " << server_->whyNot();
    server_->useHere();
    useDriver(GetParam().driver);
  }

  void TearDown() override {
    resetAudio();
    if (server_)
      for (const auto &variable : server_->env())
        unsetenv(variable.first.c_str());
    server_.reset();
  }

  /* Starts a long song on our own stream on the server, and waits until
     the server says its first frame is heard: a null sink that was idle
     renders long blocks ahead, and the song comes after what it rendered. */
  HSTREAM play() {
    EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    std::string song = std::string(QM_SOURCE_DIR) + "/demo/lowrider.mp3";
    HSTREAM h = BASS_StreamCreateFile(false, song.c_str(), 0, 0, 0);
    EXPECT_NE(h, 0u);
    BassProbe probe;
    EXPECT_TRUE(bassProbe(&probe));
    EXPECT_EQ(probe.output, GetParam().output) << "not our own stream on the server";
    EXPECT_TRUE(BASS_ChannelPlay(h, true));
    start_ = Clock::now();
    int64_t server = -1;
    while (now() < 4.0 && !(bassServerHeard(&server) && server > 0))
      std::this_thread::sleep_for(milliseconds(2));
    EXPECT_GT(server, 0) << "the server never played the song";
    return h;
  }

  double now() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
  }

  int64_t clock(HSTREAM h) {
    int64_t frames = static_cast<int64_t>(BASS_ChannelGetPosition(h, BASS_POS_BYTE) / 4);
    if (frames < lastClock_)
      wentBack_ = true;
    lastClock_ = frames;
    return frames;
  }

  /* Samples every 2 ms for `seconds`, and on while fewer than MIN_READINGS
     settled readings from `checkedFrom` s on were taken: a busy machine holds some
     of them up. */
  void follow(HSTREAM h, double seconds, double checkedFrom = 0) {
    double end = now() + seconds, giveUp = end + 8.0;
    while (now() < end ||
           (settled(checkedFrom).size() < MIN_READINGS && now() < giveUp)) {
      int64_t before = clock(h), server = 0;
      bool asked = bassServerHeard(&server);
      int64_t after = clock(h);
      /* A reading held up by the machine stands for no one moment. */
      if (asked && after - before <= 44)
        samples_.push_back({now(), (before + after) / 2, server});
      std::this_thread::sleep_for(milliseconds(2));
    }
  }

  /* The readings from `from` s on that had a second to settle: after a jump
     of the server's word (it ran dry on a busy machine, or its latency
     changed), the clock follows within a second. */
  std::vector<Sample> settled(double from) const {
    std::vector<Sample> out;
    double settledFrom = from;
    for (size_t i = 1; i < samples_.size(); i++) {
      const Sample &a = samples_[i - 1], &b = samples_[i];
      /* Against the clock read at the same moment, the smooth one. */
      int64_t jump = (b.server - b.clock) - (a.server - a.clock);
      if (std::llabs(jump) > TWO_MS)
        settledFrom = std::max(settledFrom, b.seconds + 1.0);
      if (b.seconds >= settledFrom)
        out.push_back(b);
    }
    return out;
  }

  /* From `from` s on, the settled readings are 2 ms from the server's word
     on average, and three in four of them are within 2 ms. */
  void expectWithin2ms(double from) const {
    std::vector<Sample> checked = settled(from);
    ASSERT_GE(checked.size(), MIN_READINGS) << "too few settled readings";
    double sum = 0;
    size_t close = 0;
    for (const Sample &s : checked) {
      sum += static_cast<double>(s.clock - s.server);
      close += std::llabs(s.clock - s.server) <= TWO_MS;
    }
    EXPECT_LE(std::fabs(sum / checked.size()), TWO_MS) << "on average, in frames";
    EXPECT_GE(close, checked.size() * 3 / 4) << "of " << checked.size() << " readings";
  }

  std::unique_ptr<SoundServer> server_;
  Clock::time_point start_;
  std::vector<Sample> samples_;
  int64_t lastClock_ = 0;
  bool wentBack_ = false;
};

TEST_P(ServerClock, TheClockIsWhereTheServerSaysTheSoundIs) {
  HSTREAM h = play();
  double heard = now();
  follow(h, 2.0, heard + 0.5);
  EXPECT_FALSE(wentBack_);
  /* From half a second on: the start is a step from nothing. */
  expectWithin2ms(heard + 0.5);
  EXPECT_GT(lastClock_, 44100);
}

TEST_P(ServerClock, FollowsTheServerWhenItsLatencyChanges) {
  /* PulseAudio: a stream asking for 4 ms joins, and lowers the sink's
     latency to about 1 ms (from 5.8, or 2.5 where the server chose that for
     ours alone); PipeWire: the graph's quantum goes from 256 to 1024 frames. */
  bool pipewire = std::string(GetParam().server) == "pipewire";
  if (pipewire) {
    ASSERT_TRUE(server_->forceQuantum(256));
  }
  HSTREAM h = play();
  follow(h, 1.0);
  BassProbe before;
  ASSERT_TRUE(bassProbe(&before));
  if (pipewire) {
    ASSERT_TRUE(server_->forceQuantum(1024));
  } else {
    ASSERT_TRUE(server_->streamBeside(4));
  }
  double changed = now();
  follow(h, 1.5, changed + 1.0);
  BassProbe after;
  ASSERT_TRUE(bassProbe(&after));
  EXPECT_FALSE(wentBack_);
  EXPECT_GE(std::llabs(after.latencyFrames - before.latencyFrames), 44)
      << "the latency did not change: " << before.latencyFrames << " frames, then "
      << after.latencyFrames;
  /* Followed within a second. */
  expectWithin2ms(changed + 1.0);
}

TEST_P(ServerClock, PauseAndSeekKeepItOnTheServersWord) {
  HSTREAM h = play();
  follow(h, 0.8);
  ASSERT_TRUE(BASS_ChannelPause(h));
  int64_t held = clock(h);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(clock(h), held);
  ASSERT_TRUE(BASS_ChannelPlay(h, false));
  samples_.clear();
  double resumed = now();
  follow(h, 1.5, resumed + 1.0);
  expectWithin2ms(resumed + 1.0);
  /* A second back: the seek may move the clock back, but nothing else. */
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 44100 * 4, BASS_POS_BYTE));
  lastClock_ = 0;
  samples_.clear();
  double moved = now();
  follow(h, 1.5, moved + 1.0);
  EXPECT_FALSE(wentBack_);
  expectWithin2ms(moved + 1.0);
}

TEST_P(ServerClock, TheShowGoesOnWhenTheServerGoes) {
  HSTREAM h = play();
  follow(h, 0.5);
  server_->stop();
  /* The silent stand-in takes over, and the clock goes on in real time. */
  BassProbe probe;
  auto giveUp = Clock::now() + std::chrono::seconds(5);
  while (bassProbe(&probe) && !probe.standIn && Clock::now() < giveUp)
    std::this_thread::sleep_for(milliseconds(10));
  ASSERT_TRUE(probe.standIn);
  int64_t then = clock(h);
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_GT(clock(h) - then, 44100 / 2);
  EXPECT_FALSE(wentBack_);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerClock,
    testing::Values(ServerCase{"PulseAudio", "pulseaudio", "pulseaudio", "pulseaudio"},
                    ServerCase{"PipeWirePulse", "pipewire", "pulseaudio", "pipewire"},
                    ServerCase{"PipeWire", "pipewire", "pipewire", "pipewire"}),
    [](const testing::TestParamInfo<ServerCase> &info) { return info.param.name; });

} // namespace
