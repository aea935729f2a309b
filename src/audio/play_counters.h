/* What the device callback tells the main thread after each buffer: frames
   of the stream delivered so far, when, how far behind the newest of them
   the listener then was, and whether the stream has run out.
   A seqlock over atomics: the callback never waits, the reader retries. */
#ifndef QM_AUDIO_PLAY_COUNTERS_H
#define QM_AUDIO_PLAY_COUNTERS_H

#include <atomic>
#include <cstdint>

struct PlaySnapshot {
  uint64_t delivered = 0; /* stream frames handed to the device */
  uint64_t ticks = 0;     /* performance counter at that callback; 0: none yet */
  int64_t latency = 0;    /* frames from the newest delivered to the one heard */
  bool advancing = true;  /* the listener moves on in real time from there */
  bool ended = false;     /* every frame of the stream has been delivered */
};

class PlayCounters {
public:
  /* From the one writer, the callback. */
  void publish(const PlaySnapshot &s) {
    uint32_t seq = seq_.load(std::memory_order_relaxed);
    seq_.store(seq + 1, std::memory_order_relaxed);
    /* Release stores: a reader that sees one of them also sees the odd
       count stored before it, and retries. */
    delivered_.store(s.delivered, std::memory_order_release);
    ticks_.store(s.ticks, std::memory_order_release);
    latency_.store(s.latency, std::memory_order_release);
    advancing_.store(s.advancing, std::memory_order_release);
    ended_.store(s.ended, std::memory_order_release);
    seq_.store(seq + 2, std::memory_order_release);
  }

  /* From any thread. */
  PlaySnapshot read() const {
    PlaySnapshot s;
    for (;;) {
      uint32_t before = seq_.load(std::memory_order_acquire);
      /* Acquire loads keep the second count read after them. */
      s.delivered = delivered_.load(std::memory_order_acquire);
      s.ticks = ticks_.load(std::memory_order_acquire);
      s.latency = latency_.load(std::memory_order_acquire);
      s.advancing = advancing_.load(std::memory_order_acquire);
      s.ended = ended_.load(std::memory_order_acquire);
      uint32_t after = seq_.load(std::memory_order_relaxed);
      if (before == after && (before & 1u) == 0)
        return s;
    }
  }

private:
  std::atomic<uint32_t> seq_{0};
  std::atomic<uint64_t> delivered_{0};
  std::atomic<uint64_t> ticks_{0};
  std::atomic<int64_t> latency_{0};
  std::atomic<bool> advancing_{true};
  std::atomic<bool> ended_{false};
};

#endif
