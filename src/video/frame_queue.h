/* A fixed set of slots passed between the drawing thread and the encoding
   thread: memory stays the same however long the capture, and the drawing
   waits only when every slot is still being encoded. */
#ifndef QM_VIDEO_FRAME_QUEUE_H
#define QM_VIDEO_FRAME_QUEUE_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class FrameQueue {
public:
  struct Slot {
    std::vector<uint8_t> pixels; /* one picture */
    std::vector<int16_t> audio;  /* the samples that go with it */
  };

  FrameQueue(size_t slots, size_t pixelBytes, size_t audioValues);

  /* Producer: a free slot, waiting for one; null once aborted. */
  Slot *acquire();
  void push(Slot *slot);
  /* Producer: nothing more comes. */
  void close();

  /* Consumer: the next filled slot, in order; null once closed and drained,
     or aborted. */
  Slot *pop();
  void release(Slot *slot);

  /* Either side: wakes and stops both. */
  void abort();
  bool aborted();

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::deque<Slot *> free_, filled_;
  bool closed_ = false;
  bool aborted_ = false;
};

#endif
