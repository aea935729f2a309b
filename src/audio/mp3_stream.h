/* An MP3 file decoded ahead on a thread of its own into a ring of about a
   second, so memory stays the same however long the song is. Every frame
   decoded is also kept for the spectrum, by its place in the song. */
#ifndef QM_AUDIO_MP3_STREAM_H
#define QM_AUDIO_MP3_STREAM_H

#include <atomic>
#include <memory>
#include <thread>

#include "audio/audio_format.h"
#include "audio/frame_ring.h"
#include "audio/history_ring.h"
#include "audio/song_decoder.h"

class Mp3Stream {
public:
  static const size_t RING_FRAMES = AUDIO_RATE;
  /* Frames before a seek target decoded for the spectrum's window. */
  static constexpr size_t LEAD_FRAMES = 256;

  Mp3Stream() : ring_(RING_FRAMES) {}
  ~Mp3Stream() { stop(); }
  Mp3Stream(const Mp3Stream &) = delete;
  Mp3Stream &operator=(const Mp3Stream &) = delete;

  /* Opens the file and starts decoding; false if it cannot be decoded. */
  bool open(const char *path);
  /* Stops the decoder, moves to `frame` (or the end, if the song is
     shorter) and starts again with an empty ring, whose first frame is then
     the song frame returned; -1 (and the place unchanged) if the file can no
     longer be read. A place still among the frames kept (a few seconds back)
     is played again from them, with no decoding at all. The consumer must
     not be reading meanwhile. */
  int64_t seek(uint64_t frame);
  bool restart() { return seek(0) == 0; }
  /* Stops and joins the decoder thread; harmless twice. */
  void stop();

  /* The consumer's side. */
  FrameRing &ring() { return ring_; }
  /* True once every frame of the file is in the ring. */
  bool decodedAll() const { return decodedAll_.load(std::memory_order_acquire); }

  /* Main thread: n frames of the song from frame `first`, in mono, as far
     as decoded; silence elsewhere (see HistoryRing). */
  void readMono(int64_t first, size_t n, float *out) const;
  /* Main thread: frames in the whole song, exact; -1 if unknown. */
  int64_t length();

private:
  void start();
  void decodeLoop();

  SongDecoder decoder_; /* the thread's while it runs */
  FrameRing ring_;
  HistoryRing history_;
  uint64_t validFrom_ = 0;             /* first frame kept since the last seek */
  std::atomic<uint64_t> decodedTo_{0}; /* frames before this one are kept */
  /* Kept frames the thread puts in the ring again before decoding on. */
  uint64_t replayFrom_ = 0, replayTo_ = 0;
  int64_t scanned_ = -2;                 /* the main thread's scan; -2: none yet */
  std::shared_ptr<const SongFile> file_; /* for the main thread's scan */
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> decodedAll_{false};
};

#endif
