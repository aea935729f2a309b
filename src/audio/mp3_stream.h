/* An MP3 file decoded ahead on a thread of its own into a ring of about a
   second, so memory stays the same however long the song is. Every frame
   decoded is also kept for the spectrum, by its place in the song. */
#ifndef QM_AUDIO_MP3_STREAM_H
#define QM_AUDIO_MP3_STREAM_H

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_format.h"
#include "audio/frame_ring.h"
#include "audio/history_ring.h"
#include "audio/song_decoder.h"

class Mp3Stream {
public:
  static const size_t RING_FRAMES = AUDIO_RATE;
  /* Frames before a seek target decoded for the spectrum's window. */
  static constexpr size_t LEAD_FRAMES = 256;
  /* Frames at a seek target made ready before the thread starts again: the
     device's next several buffers, so none of them waits on the thread. */
  static constexpr size_t READY_FRAMES = 8192;
  /* Frames kept behind: a power of two, room for eight bars back (19.2 s)
     beside the ring's second ahead, so that moving back and forth a bar or a
     section at a time replays kept frames instead of decoding from the start. */
  static constexpr size_t HISTORY_FRAMES = size_t(1) << 20;

  /* historyFrames: a power of two, at least HistoryRing::CAPACITY. */
  explicit Mp3Stream(size_t historyFrames = HISTORY_FRAMES)
      : ring_(RING_FRAMES), history_(historyFrames) {}
  ~Mp3Stream() { stop(); }
  Mp3Stream(const Mp3Stream &) = delete;
  Mp3Stream &operator=(const Mp3Stream &) = delete;

  /* Opens the file and starts decoding; false if it cannot be decoded. */
  bool open(const char *path);
  /* Stops the decoder, moves to `frame` (or the end, if the song is
     shorter) and makes the frames there ready, returning the song frame they
     begin at; -1 (and the place unchanged, the decoder going on) if the file
      can no longer be read. The ring is not touched: a consumer may go on
     playing the old place until commitSeek. A place ahead is reached by
     decoding on, and a place still among the frames kept (up to
     HISTORY_FRAMES back) is played again from them, with no decoding. */
  int64_t prepareSeek(uint64_t frame);
  /* Empties the ring, puts the ready frames in and starts the decoder after
     them. The consumer must not be reading meanwhile. */
  void commitSeek();
  int64_t seek(uint64_t frame) {
    int64_t reached = prepareSeek(frame);
    if (reached >= 0)
      commitSeek();
    return reached;
  }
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
  /* Decodes on, keeping every frame, until `frame` or the end. */
  void decodeOnTo(uint64_t frame);

  SongDecoder decoder_; /* the thread's while it runs */
  FrameRing ring_;
  HistoryRing history_;
  uint64_t validFrom_ = 0;             /* first frame kept since the last seek */
  std::atomic<uint64_t> decodedTo_{0}; /* frames before this one are kept */
  /* Kept frames the thread puts in the ring again before decoding on. */
  uint64_t replayFrom_ = 0, replayTo_ = 0;
  int64_t scanned_ = -2;                 /* the main thread's scan; -2: none yet */
  std::shared_ptr<const SongFile> file_; /* for the main thread's scan */
  std::vector<int16_t> ready_;           /* interleaved, for commitSeek */
  std::thread thread_;
  /* Wakes the thread from its rest at a full ring, so a seek does not wait. */
  std::mutex napLock_;
  std::condition_variable napEnd_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> decodedAll_{false};
};

#endif
