/* An MP3 file decoded ahead on a thread of its own into a ring of about a
   second, so memory stays the same however long the song is. */
#ifndef QM_AUDIO_MP3_STREAM_H
#define QM_AUDIO_MP3_STREAM_H

#include <atomic>
#include <thread>

#include "audio/audio_format.h"
#include "audio/frame_ring.h"
#include "audio/mp3_file.h"

class Mp3Stream {
public:
  static const size_t RING_FRAMES = AUDIO_RATE;

  Mp3Stream() : ring_(RING_FRAMES) {}
  ~Mp3Stream() { stop(); }
  Mp3Stream(const Mp3Stream &) = delete;
  Mp3Stream &operator=(const Mp3Stream &) = delete;

  /* Opens the file and starts decoding; false if it cannot be decoded. */
  bool open(const char *path);
  /* Stops the decoder, goes back to the first frame and starts again with an
     empty ring. The consumer must not be reading meanwhile. */
  bool restart();
  /* Stops and joins the decoder thread; harmless twice. */
  void stop();

  /* The consumer's side. */
  FrameRing &ring() { return ring_; }
  /* True once every frame of the file is in the ring. */
  bool decodedAll() const { return decodedAll_.load(std::memory_order_acquire); }

private:
  void start();
  void decodeLoop();

  Mp3File file_;
  FrameRing ring_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> decodedAll_{false};
};

#endif
