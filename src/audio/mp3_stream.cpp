#include "audio/mp3_stream.h"

#include <chrono>

#include "audio/audio_format.h"

/* One MPEG frame holds at most 1152 samples a channel. */
static const size_t CHUNK_FRAMES = 1152;
/* How long the decoder rests when the ring is full: short against the ring's
   second, long enough to cost nothing. */
static const std::chrono::milliseconds FULL_RING_NAP(5);

bool Mp3Stream::open(const char *path) {
  if (!file_.open(path))
    return false;
  start();
  return true;
}

bool Mp3Stream::restart() {
  stop();
  bool rewound = file_.rewind();
  ring_.clear();
  start();
  return rewound;
}

void Mp3Stream::stop() {
  stopping_.store(true, std::memory_order_relaxed);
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
    if (sent == have) {
      have = file_.read(chunk, CHUNK_FRAMES);
      sent = 0;
      if (have == 0) {
        decodedAll_.store(true, std::memory_order_release);
        return;
      }
    }
    sent += ring_.push(chunk + sent * AUDIO_CHANNELS, have - sent);
    if (sent < have)
      std::this_thread::sleep_for(FULL_RING_NAP);
  }
}
