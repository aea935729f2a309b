/*
 * Checks FrameRing, a bounded store of interleaved two-value frames: push takes only as many
 * frames as fit and returns that count, pop returns at most what is held, and clear empties it.
 * The last test has one producer thread and the test thread popping, checking every frame arrives
 * once and in order.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/frame_ring.h"

// Frame i is the pair (i, -i), so framesFrom(3, 2) is {3, -3, 4, -4}; counts are in frames,
// offsets into the vector are twice that.
static std::vector<int16_t> framesFrom(int first, int count) {
  std::vector<int16_t> out;
  for (int i = first; i < first + count; i++) {
    out.push_back(static_cast<int16_t>(i));
    out.push_back(static_cast<int16_t>(-i));
  }
  return out;
}

TEST(FrameRing, TakesOnlyWhatFitsAndGivesBackInOrderAcrossTheWrap) {
  FrameRing ring(10);
  std::vector<int16_t> in = framesFrom(0, 14), out(28);
  // Capacity 10: of 14 frames offered only 10 go in, and a full ring then takes none.
  EXPECT_EQ(ring.push(in.data(), 14), 10u);
  EXPECT_EQ(ring.size(), 10u);
  EXPECT_EQ(ring.push(in.data(), 1), 0u);
  EXPECT_EQ(ring.pop(out.data(), 7), 7u);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 14), framesFrom(0, 7));
  /* Frames 10..13 go in around the end of the storage. */
  EXPECT_EQ(ring.push(in.data() + 20, 4), 4u);
  // Asks for 20 but gets 7: frames 7..9 left earlier plus 10..13 pushed from offset 20.
  EXPECT_EQ(ring.pop(out.data(), 20), 7u);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 14), framesFrom(7, 7));
  EXPECT_EQ(ring.pop(out.data(), 1), 0u);
  EXPECT_EQ(ring.size(), 0u);
}

TEST(FrameRing, ClearEmptiesIt) {
  FrameRing ring(4);
  std::vector<int16_t> in = framesFrom(0, 3), out(8);
  ring.push(in.data(), 3);
  ring.clear();
  EXPECT_EQ(ring.size(), 0u);
  EXPECT_EQ(ring.pop(out.data(), 4), 0u);
  EXPECT_EQ(ring.push(in.data(), 3), 3u);
}

TEST(FrameRing, TwoThreadsPassEveryFrameOnceInOrder) {
  const int total = 200000;
  FrameRing ring(1000);
  std::thread producer([&ring] {
    int next = 0;
    while (next < total) {
      std::vector<int16_t> chunk = framesFrom(next, std::min(333, total - next));
      size_t sent = 0, count = chunk.size() / 2;
      while (sent < count) {
        // A push may take only part of the chunk, so the offset advances by sent frames, two
        // values each.
        size_t n = ring.push(chunk.data() + sent * 2, count - sent);
        if (n == 0)
          std::this_thread::yield();
        sent += n;
      }
      next += static_cast<int>(count);
    }
  });
  std::vector<int16_t> out(2 * 257);
  int expected = 0;
  bool inOrder = true;
  while (expected < total) {
    size_t n = ring.pop(out.data(), 257);
    if (n == 0)
      std::this_thread::yield();
    // Comparing through the same int16_t cast as framesFrom keeps frame numbers above 32767
    // matching what was stored.
    for (size_t i = 0; i < n; i++, expected++)
      inOrder = inOrder && out[2 * i] == static_cast<int16_t>(expected) &&
                out[2 * i + 1] == static_cast<int16_t>(-expected);
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(ring.size(), 0u);
}
