/* A bounded ring of stereo 16-bit frames between one producer thread (the
   decoder) and one consumer thread (the device callback). Lock-free, so the
   callback never waits on the decoder. */
#ifndef QM_AUDIO_FRAME_RING_H
#define QM_AUDIO_FRAME_RING_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class FrameRing {
public:
  explicit FrameRing(size_t capacityFrames);
  FrameRing(const FrameRing &) = delete;
  FrameRing &operator=(const FrameRing &) = delete;

  /* Producer side: copies up to count frames in, returns how many fit. */
  size_t push(const int16_t *frames, size_t count);
  /* Consumer side: copies up to count frames out, returns how many there were. */
  size_t pop(int16_t *frames, size_t count);

  size_t size() const;
  size_t capacity() const { return capacity_; }
  /* Only while neither side is running. */
  void clear();

private:
  const size_t capacity_;
  std::vector<int16_t> samples_; /* capacity_ frames, two samples each */
  /* Frames ever written and read; their difference is the fill. */
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};
};

#endif
