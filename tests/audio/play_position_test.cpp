#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/play_position.h"

/* A counter at 1 MHz, so ticks read as microseconds. */
static const uint64_t HZ = 1000000;
static const int BUFFER = 1024;
static const double TICKS_PER_FRAME = 1e6 / 44100.0;

/* A device whose latency is its one buffer, and its quarter buffer margin. */
static const int MARGIN = BUFFER / 4;

static PlaySnapshot at(uint64_t delivered, uint64_t ticks, bool ended = false,
                       int64_t latency = BUFFER) {
  PlaySnapshot s;
  s.delivered = delivered;
  s.ticks = ticks;
  s.latency = latency;
  s.ended = ended;
  return s;
}

/* A device taking BUFFER frames every buffer, polled every `poll` ticks,
   every third callback `shift` ticks late (or early, if negative). */
struct Simulation {
  PlayPosition position{HZ, MARGIN};
  uint64_t delivered = 0, lastCallback = 0, lastHeard = 0;
  uint64_t callbacks = 0;
  double worstStepError = 0; /* frames */
  bool backwards = false, ahead = false;

  void run(uint64_t until, uint64_t poll, int64_t shift) {
    const uint64_t start = 1000;
    uint64_t lastNow = 0;
    for (uint64_t now = start; now < until; now += poll) {
      for (;;) {
        uint64_t due =
            start + static_cast<uint64_t>(callbacks * BUFFER * TICKS_PER_FRAME);
        if (callbacks % 3 == 2)
          due = static_cast<uint64_t>(static_cast<int64_t>(due) + shift);
        if (due > now)
          break;
        delivered += BUFFER;
        lastCallback = due;
        callbacks++;
      }
      uint64_t heard = position.heardFrames(at(delivered, lastCallback), now);
      backwards = backwards || heard < lastHeard;
      ahead = ahead || heard > delivered;
      if (lastHeard > 0) { /* steps from the start, not up to it */
        double expected = (now - lastNow) / TICKS_PER_FRAME;
        double error = std::abs(static_cast<double>(heard - lastHeard) - expected);
        worstStepError = std::max(worstStepError, error);
      }
      lastHeard = heard;
      lastNow = now;
    }
  }
};

TEST(PlayPosition, NothingHeardBeforeTheFirstCallback) {
  PlayPosition position(HZ, MARGIN);
  EXPECT_EQ(position.heardFrames(at(0, 0), 5000), 0u);
}

TEST(PlayPosition, FirstBufferIsHeardOverItsOwnLength) {
  PlayPosition position(HZ, MARGIN);
  /* One buffer delivered at tick 1000: none of it heard yet, about half of
     it 11.6 ms later, and no more than it however long the wait. */
  EXPECT_EQ(position.heardFrames(at(BUFFER, 1000), 1000), 0u);
  uint64_t half = position.heardFrames(at(BUFFER, 1000), 12610);
  EXPECT_GT(half, 512u - BUFFER / 4 - 2);
  EXPECT_LE(half, 512u);
  EXPECT_LE(position.heardFrames(at(BUFFER, 1000), 900000), 1024u);
}

TEST(PlayPosition, ListenerIsTheLatencyAndTheMarginBehindAtACallback) {
  struct Case {
    int latency, margin;
    uint64_t heard; /* 8 192 frames delivered, asked at that callback */
  } cases[] = {
      {1024, 256, 8192 - 1024 - 256}, /* one buffer: most drivers */
      {1600, 256, 8192 - 1600 - 256}, /* SDL's PulseAudio: 25/16 of a buffer */
      {4096, 128, 8192 - 4096 - 128},
      {748, 0, 8192 - 748}, /* a server's word: no margin */
      {0, 0, 8192},         /* all of it heard already */
      {9000, 0, 0},         /* before the first frame: held at 0 */
  };
  for (const Case &c : cases) {
    PlayPosition position(HZ, c.margin);
    EXPECT_EQ(position.heardFrames(at(8192, 1000, false, c.latency), 1000), c.heard)
        << "latency " << c.latency << ", margin " << c.margin;
  }
}

TEST(PlayPosition, OnTimeCallbacksGiveRealTimeSteps) {
  for (uint64_t poll : {1000u, 16667u, 33333u}) {
    SCOPED_TRACE(testing::Message() << "poll every " << poll << " us");
    Simulation sim;
    sim.run(3 * HZ, poll, 0);
    EXPECT_FALSE(sim.backwards);
    EXPECT_FALSE(sim.ahead);
    EXPECT_LT(sim.worstStepError, 3.0); /* frames: rounding only */
  }
}

TEST(PlayPosition, EarlyCallbacksAreSmoothedNotFollowed) {
  /* Every third callback 5 ms early: the raw estimate jumps 5 ms ahead and
     back each time; the answer spreads that over the smoothing time. */
  Simulation sim;
  sim.run(3 * HZ, 16667, -5000);
  EXPECT_FALSE(sim.backwards);
  EXPECT_FALSE(sim.ahead);
  EXPECT_LT(sim.worstStepError, 0.001 * 44100); /* under 1 ms a frame */
}

TEST(PlayPosition, LateCallbacksHoldItAtWhatWasDelivered) {
  /* 5 ms late: the estimate may stand still at the frames delivered for as
     long, but no longer, and never runs past them. */
  Simulation sim;
  sim.run(3 * HZ, 16667, 5000);
  EXPECT_FALSE(sim.backwards);
  EXPECT_FALSE(sim.ahead);
  EXPECT_LT(sim.worstStepError, 0.0055 * 44100);
}

TEST(PlayPosition, StopsAtTheLastFrameAtTheEnd) {
  PlayPosition position(HZ, MARGIN);
  uint64_t last = 0;
  for (uint64_t now = 1000; now < 2 * HZ; now += 10000) {
    uint64_t heard = position.heardFrames(at(44100, 1000, true), now);
    EXPECT_GE(heard, last);
    last = heard;
  }
  EXPECT_EQ(last, 44100u);
}

TEST(PlayPosition, WaitsBelowTheFramesDeliveredInAnUnderrun) {
  /* Delivered stops growing before the end: the estimate stops short of it. */
  PlayPosition position(HZ, MARGIN);
  uint64_t last = 0;
  for (uint64_t now = 1000; now < 2 * HZ; now += 10000) {
    uint64_t heard = position.heardFrames(at(44100, 1000), now);
    EXPECT_GE(heard, last);
    EXPECT_LE(heard, 44100u);
    last = heard;
  }
  EXPECT_GE(last, 44100u - BUFFER / 4 - 1);
}

TEST(PlayPosition, ResetStartsFromNothing) {
  PlayPosition position(HZ, MARGIN);
  position.heardFrames(at(44100, 1000), 500000);
  position.reset();
  EXPECT_EQ(position.heardFrames(at(0, 0), 600000), 0u);
  EXPECT_EQ(position.heardFrames(at(BUFFER, 600000), 600000), 0u);
}

TEST(PlayPosition, ClockJumpsAreTakenAtOnceAndNeverBackwards) {
  PlayPosition position(HZ, MARGIN);
  uint64_t before = position.heardFrames(at(2048, 1000), 1000);
  EXPECT_LE(before, 1024u);
  /* Two seconds of audio arrive after a one-second stall: taken at once. */
  uint64_t after = position.heardFrames(at(90248, 1001000), 1001000);
  EXPECT_GE(after, 89224u - BUFFER / 4 - 1);
  EXPECT_LE(after, 89224u);
  /* A counter reading older than the callback does not move it back. */
  EXPECT_EQ(position.heardFrames(at(90248, 1001000), 1000500), after);
}

/* A server's stream: buffers of 256 frames every 5.8 ms, the latency it
   reports jumping at 1 s from `before` to `after` frames; the truth is the
   frames delivered minus that latency, moved on in real time. */
struct LatencyChange {
  int64_t before, after;
  bool backwards = false;
  double worstAfterASecond = 0; /* ms off the truth from 2 s on */

  void run() {
    PlayPosition position(HZ, 0);
    const int chunk = 256;
    uint64_t delivered = 0, lastCallback = 0, lastHeard = 0;
    int64_t latency = before;
    for (uint64_t now = 1000, next = 1000; now < 3 * HZ; now += 16667) {
      for (; next <= now; next += static_cast<uint64_t>(chunk * TICKS_PER_FRAME)) {
        delivered += chunk;
        lastCallback = next;
        latency = next < HZ ? before : after;
      }
      uint64_t heard =
          position.heardFrames(at(delivered, lastCallback, false, latency), now);
      backwards = backwards || heard < lastHeard;
      lastHeard = heard;
      double truth = static_cast<double>(delivered) - static_cast<double>(latency) +
                     (now - lastCallback) / TICKS_PER_FRAME;
      if (now >= 2 * HZ)
        worstAfterASecond = std::max(
            worstAfterASecond, std::fabs(static_cast<double>(heard) - truth) / 44.1);
    }
  }
};

TEST(PlayPosition, FollowsAChangeOfTheServersLatencyWithinASecond) {
  /* A quantum of 256 forced to 1024, a stream joining at a lower latency,
     a Bluetooth sink's 200 ms taking effect. */
  for (const LatencyChange &change :
       {LatencyChange{973, 973 + 705}, LatencyChange{1280, 1140},
        LatencyChange{1280, 10100}}) {
    LatencyChange c = change;
    c.run();
    EXPECT_FALSE(c.backwards) << c.before << " to " << c.after;
    EXPECT_LT(c.worstAfterASecond, 2.0) << c.before << " to " << c.after;
  }
}

TEST(PlayPosition, HoldsWhileTheListenerIsNotMovingOn) {
  /* A server that has not started playing the stream yet: the clock waits
     where the server says the listener is. */
  PlayPosition position(HZ, 0);
  PlaySnapshot held = at(2048, 1000, false, 1024);
  held.advancing = false;
  EXPECT_EQ(position.heardFrames(held, 1000), 1024u);
  EXPECT_EQ(position.heardFrames(held, 500000), 1024u);
}
