#include <gtest/gtest.h>

#include <cstdint>

#include "common/music_clock.h"

namespace {

struct PositionCase {
  uint64_t position;
  uint32_t ms;
};

TEST(MusicClock, BytePositionToMilliseconds) {
  const PositionCase cases[] = {
      {0, 0},
      {176, 0},
      {177, 1},
      {5780275, 32768}, /* 176.4 in double would give 32767 */
      {0xFFFFFFFFull, 24347888},
      {0x100000000ull, 0}, /* only the low 32 bits count */
      {0x100000000ull + 177, 1},
      {0xFFFFFFFF00000000ull + 5780275, 32768},
  };
  for (const PositionCase &c : cases)
    EXPECT_EQ(clockMsFromBytes(c.position), c.ms) << "position " << c.position;
}

TEST(MusicClock, AgreesWithIntegerFormulaAcrossTheRange) {
  /* ms = floor(p * 32768 / 5780275) for every p; sample the whole range. */
  for (uint64_t p = 0; p <= 0xFFFFFFFFull; p += 4093) {
    uint32_t expected = static_cast<uint32_t>(p * 32768 / 5780275);
    ASSERT_EQ(clockMsFromBytes(p), expected) << "position " << p;
  }
}

struct IndexCase {
  uint32_t ms, beat, sixteenth;
};

TEST(MusicClock, BeatAndSixteenthIndices) {
  const IndexCase cases[] = {
      {0, 0, 0},       {149, 0, 0},      {150, 0, 1},           {599, 0, 3},
      {600, 1, 4},     {1199, 1, 7},     {1200, 2, 8},          {24347888, 40579, 162319},
      {0xFFFFFFFFu, 7158278, 28633115},
  };
  for (const IndexCase &c : cases) {
    EXPECT_EQ(clockBeatFromMs(c.ms), c.beat) << "ms " << c.ms;
    EXPECT_EQ(clockSixteenthFromMs(c.ms), c.sixteenth) << "ms " << c.ms;
  }
}

TEST(MusicClock, WithoutAStreamEverythingReadsZero) {
  EXPECT_EQ(musicTimeMs(), 0u);
  EXPECT_EQ(musicBeat(), 0u);
  EXPECT_EQ(beat16(), 0u);
}

TEST(MusicClock, SeekPositionIsTheFirstWholeFrameAtTheMillisecond) {
  /* Every ms the clock can read: the position reads ms, is a whole frame,
     and the frame before reads less. */
  for (uint64_t ms = 0; ms <= 24347888; ms += ms < 5000 ? 1 : 997) {
    uint64_t p = clockBytesFromMs(static_cast<uint32_t>(ms));
    ASSERT_EQ(p % 4, 0u) << "ms " << ms;
    ASSERT_EQ(clockMsFromBytes(p), ms) << "ms " << ms;
    if (p >= 4) {
      ASSERT_LT(clockMsFromBytes(p - 4), ms) << "ms " << ms;
    }
  }
}

} // namespace
