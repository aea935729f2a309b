/*
 * FrameQueue hands a fixed set of slots between two threads: the producer takes one with acquire,
 * fills it and pushes it; the consumer pops it, uses it and releases it back. free_ and filled_
 * hold pointers into slots_, guarded by one mutex, and each change notifies one condition variable
 * that both sides wait on. close lets the consumer drain what was pushed; abort wakes and stops
 * both sides at once.
 */
#include "video/frame_queue.h"

FrameQueue::FrameQueue(size_t slots, size_t pixelBytes, size_t audioValues)
    : slots_(slots) {
  // slots_ is never resized after this, so pointers to its slots stay valid.
  for (Slot &slot : slots_) {
    slot.pixels.resize(pixelBytes);
    slot.audio.reserve(audioValues); /* so filling it never allocates */
    free_.push_back(&slot);
  }
}

FrameQueue::Slot *FrameQueue::acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits without spinning until a slot is released or abort is called.
  changed_.wait(lock, [this] { return aborted_ || !free_.empty(); });
  if (aborted_)
    return nullptr;
  Slot *slot = free_.front();
  free_.pop_front();
  return slot;
}

void FrameQueue::push(Slot *slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  filled_.push_back(slot);
  changed_.notify_all();
}

void FrameQueue::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

FrameQueue::Slot *FrameQueue::pop() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return aborted_ || closed_ || !filled_.empty(); });
  // Slots pushed before close still come out; null only once filled_ is empty, or at once on
  // abort.
  if (aborted_ || filled_.empty())
    return nullptr;
  Slot *slot = filled_.front();
  filled_.pop_front();
  return slot;
}

void FrameQueue::release(Slot *slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  free_.push_back(slot);
  changed_.notify_all();
}

void FrameQueue::abort() {
  std::lock_guard<std::mutex> lock(mutex_);
  aborted_ = true;
  changed_.notify_all();
}

bool FrameQueue::aborted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return aborted_;
}
