/* A fixed set of slots passed between threads that fill them and a thread
   that takes them in order: memory stays the same however long the run, and
   slots filled out of order wait for the ones before them. Any thread may
   take a free slot and hand it in with its number; pop gives them back by
   number, 0, 1, 2, ... A producer that takes its slot before it takes its
   work cannot deadlock the rest: the earliest unfinished number always
   holds a slot. */
#ifndef QM_VIDEO_SLOT_QUEUE_H
#define QM_VIDEO_SLOT_QUEUE_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

template <typename Slot> class SlotQueue {
public:
  /* May throw std::bad_alloc; each slot is then set up by the caller. */
  explicit SlotQueue(size_t slots) : slots_(slots) {
    for (Slot &slot : slots_)
      free_.push_back(&slot);
  }
  std::vector<Slot> &slots() { return slots_; }

  /* Producers: a free slot, waiting for one; null once aborted. */
  Slot *acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return aborted_ || !free_.empty(); });
    if (aborted_)
      return nullptr;
    Slot *slot = free_.front();
    free_.pop_front();
    return slot;
  }
  void push(Slot *slot, uint64_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    filled_.emplace_back(number, slot);
    changed_.notify_all();
  }
  /* Nothing more comes after what was pushed. */
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  /* Consumer: the slot numbered next, waiting for it; null once aborted, or
     closed without it. */
  Slot *pop(uint64_t *number = nullptr) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto next = filled_.end();
    changed_.wait(lock, [&] {
      next = std::find_if(filled_.begin(), filled_.end(),
                          [this](const Filled &f) { return f.first == next_; });
      return aborted_ || closed_ || next != filled_.end();
    });
    if (aborted_ || next == filled_.end())
      return nullptr;
    Slot *slot = next->second;
    if (number)
      *number = next_;
    filled_.erase(next);
    next_++;
    return slot;
  }
  /* Back to the free ones: after pop, or a slot taken but not handed in. */
  void release(Slot *slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(slot);
    changed_.notify_all();
  }

  /* Either side: wakes and stops both. */
  void abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    changed_.notify_all();
  }
  bool aborted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
  }

private:
  using Filled = std::pair<uint64_t, Slot *>;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::deque<Slot *> free_;
  std::vector<Filled> filled_;
  uint64_t next_ = 0;
  bool closed_ = false;
  bool aborted_ = false;
};

#endif
