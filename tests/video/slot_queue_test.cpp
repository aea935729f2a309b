/* The slots between the drawing threads and the encoder: taken in any order
   by several producers, given back in number order, and every wait ended by
   an abort. Run under ThreadSanitizer too. */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "video/slot_queue.h"

namespace {

struct Numbered {
  uint64_t number = 0;
};

} // namespace

/* Producers as the capture's workers: a slot first, then the next number,
   finished after uneven delays so that they hand in out of order. Fewer
   slots than producers plus one would deadlock a queue that did not keep
   the order's promise. */
TEST(SlotQueue, ManyProducersOneConsumerInNumberOrder) {
  const uint64_t COUNT = 400;
  const int PRODUCERS = 4;
  SlotQueue<Numbered> queue(PRODUCERS + 1);
  std::atomic<uint64_t> next{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < PRODUCERS; p++)
    producers.emplace_back([&, p] {
      for (;;) {
        Numbered *slot = queue.acquire();
        ASSERT_NE(slot, nullptr);
        uint64_t number = next++;
        if (number >= COUNT) {
          queue.release(slot);
          return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds((number * 7 + p) % 5 * 50));
        slot->number = number;
        queue.push(slot, number);
      }
    });
  std::vector<uint64_t> seen;
  for (uint64_t k = 0; k < COUNT; k++) {
    uint64_t number = 0;
    Numbered *slot = queue.pop(&number);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(number, k);
    seen.push_back(slot->number);
    queue.release(slot);
  }
  for (std::thread &t : producers)
    t.join();
  queue.close();
  EXPECT_EQ(queue.pop(), nullptr) << "closed and drained";
  for (uint64_t k = 0; k < COUNT; k++)
    ASSERT_EQ(seen[k], k);
}

TEST(SlotQueue, CloseDrainsWhatWasPushedThenEnds) {
  SlotQueue<Numbered> queue(3);
  Numbered *a = queue.acquire(), *b = queue.acquire();
  queue.push(b, 1);
  queue.push(a, 0);
  queue.close();
  EXPECT_EQ(queue.pop(), a);
  EXPECT_EQ(queue.pop(), b);
  EXPECT_EQ(queue.pop(), nullptr);
  EXPECT_FALSE(queue.aborted());
}

/* A consumer waiting for a number that never comes, and a producer waiting
   for a slot that is never freed, both wake on abort with nothing. */
TEST(SlotQueue, AbortWakesEveryWaiter) {
  SlotQueue<Numbered> queue(1);
  Numbered *only = queue.acquire();
  queue.push(only, 1); /* number 0 never comes */
  std::atomic<int> woken{0};
  std::thread consumer([&] {
    EXPECT_EQ(queue.pop(), nullptr);
    woken++;
  });
  std::thread producer([&] {
    EXPECT_EQ(queue.acquire(), nullptr);
    woken++;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(woken, 0);
  queue.abort();
  consumer.join();
  producer.join();
  EXPECT_EQ(woken, 2);
  EXPECT_TRUE(queue.aborted());
}
