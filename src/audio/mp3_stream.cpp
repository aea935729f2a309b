#include "audio/mp3_stream.h"

#include <algorithm>
#include <chrono>

#include "audio/audio_format.h"

/* One MPEG frame holds at most 1152 samples a channel. */
static const size_t CHUNK_FRAMES = 1152;
/* How long the decoder rests when the ring is full: short against the ring's
   second, long enough to cost nothing. */
static const std::chrono::milliseconds FULL_RING_NAP(5);

bool Mp3Stream::open(const char *path) {
  if (!decoder_.open(path))
    return false;
  file_ = decoder_.file();
  start();
  return true;
}

void Mp3Stream::decodeOnTo(uint64_t frame) {
  int16_t chunk[CHUNK_FRAMES * AUDIO_CHANNELS];
  uint64_t at = decoder_.position();
  while (at < frame) {
    size_t n = decoder_.read(
        chunk, static_cast<size_t>(std::min<uint64_t>(CHUNK_FRAMES, frame - at)));
    if (n == 0)
      break;
    history_.write(at, chunk, n);
    at += n;
  }
  decodedTo_.store(at, std::memory_order_release);
}

int64_t Mp3Stream::prepareSeek(uint64_t frame) {
  stop();
  /* The spectrum's window around the target must be kept too. Behind what
     is kept, the decoder starts again just before it. */
  uint64_t lead = std::min<uint64_t>(frame, LEAD_FRAMES);
  uint64_t decoded = decodedTo_.load(std::memory_order_relaxed);
  if (frame - lead < history_.oldestKept(validFrom_, decoded)) {
    if (!decoder_.seek(frame - lead)) {
      start(); /* on from where it was */
      return -1;
    }
    validFrom_ = decoder_.position();
  }
  /* Ahead, the decoder goes on as it would have, keeping what it makes. */
  decodeOnTo(frame + READY_FRAMES);
  decoded = decodedTo_.load(std::memory_order_relaxed);
  frame = std::min(frame, decoded); /* short only at the end */
  size_t n = static_cast<size_t>(std::min<uint64_t>(READY_FRAMES, decoded - frame));
  ready_.resize(n * AUDIO_CHANNELS);
  history_.readFrames(frame, n, ready_.data());
  replayFrom_ = frame + n;
  replayTo_ = decoded;
  return static_cast<int64_t>(frame);
}

void Mp3Stream::commitSeek() {
  ring_.clear();
  ring_.push(ready_.data(), ready_.size() / AUDIO_CHANNELS); /* the ring holds more */
  ready_.clear();
  start();
}

void Mp3Stream::stop() {
  {
    std::lock_guard<std::mutex> lock(napLock_);
    stopping_.store(true, std::memory_order_relaxed);
  }
  napEnd_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void Mp3Stream::start() {
  stopping_.store(false, std::memory_order_relaxed);
  decodedAll_.store(false, std::memory_order_relaxed);
  thread_ = std::thread(&Mp3Stream::decodeLoop, this);
}

void Mp3Stream::decodeLoop() {
  int16_t chunk[CHUNK_FRAMES * AUDIO_CHANNELS];
  size_t have = 0, sent = 0; /* frames in chunk, and of those already pushed */
  while (!stopping_.load(std::memory_order_relaxed)) {
    if (sent == have && replayFrom_ < replayTo_) {
      have =
          static_cast<size_t>(std::min<uint64_t>(CHUNK_FRAMES, replayTo_ - replayFrom_));
      history_.readFrames(replayFrom_, have, chunk);
      replayFrom_ += have;
      sent = 0;
    } else if (sent == have) {
      uint64_t first = decoder_.position();
      have = decoder_.read(chunk, CHUNK_FRAMES);
      sent = 0;
      if (have == 0) {
        decodedAll_.store(true, std::memory_order_release);
        return;
      }
      history_.write(first, chunk, have);
      decodedTo_.store(first + have, std::memory_order_release);
    }
    sent += ring_.push(chunk + sent * AUDIO_CHANNELS, have - sent);
    if (sent < have) {
      std::unique_lock<std::mutex> lock(napLock_);
      napEnd_.wait_for(lock, FULL_RING_NAP,
                       [this] { return stopping_.load(std::memory_order_relaxed); });
    }
  }
}

void Mp3Stream::readMono(int64_t first, size_t n, float *out) const {
  history_.readMono(first, n, validFrom_, decodedTo_.load(std::memory_order_acquire),
                    out);
}

int64_t Mp3Stream::length() {
  if (decodedAll())
    return static_cast<int64_t>(decodedTo_.load(std::memory_order_acquire));
  if (scanned_ == -2)
    scanned_ = SongDecoder::scanLength(file_);
  return scanned_;
}
