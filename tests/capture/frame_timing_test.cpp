/* The frame-to-sample rule: the clock reads each frame's time exactly, and
   the sample is within one of it. */
#include <gtest/gtest.h>

#include <cmath>

#include "capture/frame_timing.h"

TEST(FrameTiming, TheClockReadsEveryFramesTimeAndTheSampleIsWithinOne) {
  /* Rates with and without a whole number of samples per frame, starts on
     and off a millisecond's first sample. */
  for (int fps : {1, 7, 24, 25, 30, 50, 59, 60, 144, 239, 240}) {
    for (uint32_t from : {0u, 1u, 999u, 1234u, 600000u, 24000000u}) {
      for (uint64_t k = 0; k < 3000; k++) {
        uint64_t sample = frameSample(from, fps, k);
        double t = from + 1000.0 * static_cast<double>(k) / fps; /* ms */
        ASSERT_EQ(clockMsAtSample(sample), frameMs(from, fps, k))
            << "fps " << fps << " from " << from << " frame " << k;
        ASSERT_EQ(frameMs(from, fps, k), static_cast<uint64_t>(std::floor(t + 1e-9)));
        /* The clock's millisecond is 44.0999985 samples: hours in, its
           frames stand up to t * 1.5e-6 samples before t * 44.1. */
        ASSERT_LT(std::fabs(static_cast<double>(sample) - t * 44.1), 1.0 + 1.6e-6 * t)
            << "fps " << fps << " from " << from << " frame " << k;
        ASSERT_GE(frameSample(from, fps, k + 1), sample);
      }
    }
  }
}

TEST(FrameTiming, KnownSamples) {
  EXPECT_EQ(frameSample(0, 60, 0), 0u);
  EXPECT_EQ(frameSample(0, 60, 1), 735u); /* 16.667 ms */
  EXPECT_EQ(frameSample(0, 25, 1), 1764u);
  EXPECT_EQ(frameSample(1000, 60, 0), 44100u);
  /* 1 ms: ceil(44.1) = 45 would be fine, 44 would read 0 ms. */
  EXPECT_EQ(frameSample(1, 60, 0), 45u);
  EXPECT_EQ(clockMsAtSample(44), 0u);
  EXPECT_EQ(clockMsAtSample(45), 1u);
}

TEST(FrameTiming, FrameCountsCoverTheSpanAndNoMore) {
  struct Case {
    uint32_t from, to;
    int fps;
    uint64_t frames;
  } cases[] = {
      {0, 1000, 60, 60},   {0, 1001, 60, 61}, {0, 17, 60, 2},      {0, 16, 60, 1},
      {500, 1500, 25, 25}, {0, 1, 240, 1},    {1000, 1000, 60, 0}, {2000, 1000, 60, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(framesBeforeMs(c.from, c.fps, c.to), c.frames)
        << c.from << ".." << c.to << " at " << c.fps;
  /* A song of 44100 samples is exactly one second long. */
  EXPECT_EQ(framesBeforeSample(0, 60, 44100), 60u);
  EXPECT_EQ(framesBeforeSample(0, 60, 44101), 61u);
  EXPECT_EQ(framesBeforeSample(500, 60, 44100), 30u);
  EXPECT_EQ(framesBeforeSample(1000, 60, 44100), 0u);
  /* Every counted frame stands inside the song. */
  for (int fps : {25, 60, 239})
    for (uint64_t samples : {1ull, 44099ull, 44100ull, 123457ull}) {
      uint64_t n = framesBeforeSample(0, fps, samples);
      ASSERT_GT(n, 0u);
      EXPECT_LE(frameSample(0, fps, n - 1), samples);
    }
}
