/* Writes a capture: pictures and the samples that go with them in, one
   finished file (or frames folder) at OUT out, or nothing at all. Encoding
   and muxing run on a thread of their own behind a few frame slots, so the
   caller only waits when the encoder falls behind. Knows nothing of SDL. */
#ifndef QM_VIDEO_VIDEO_WRITER_H
#define QM_VIDEO_VIDEO_WRITER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/frame_queue.h"
#include "video/out_path.h"
#include "video/outputs.h"
#include "video/video_settings.h"

class VideoWriter {
public:
  /* Enough for the encoder to work on one while the next is drawn. */
  static const size_t SLOTS = 3;

  VideoWriter() = default;
  ~VideoWriter() { cancel(); }
  VideoWriter(const VideoWriter &) = delete;
  VideoWriter &operator=(const VideoWriter &) = delete;

  /* Makes the temporary beside out and sets the encoders up; false with
     error() set, leaving nothing behind. Messages name the output `name`
     (by default out), never the temporary. */
  bool open(const std::string &out, const VideoSettings &settings,
            const std::string &name = "");

  /* Where to put the next picture: drawWidth x drawHeight, 8-bit BGRA in
     memory order, rows packed. Null once the writer has failed. */
  uint8_t *picture();
  /* Hands over that picture and its samples (44 100 Hz 16-bit interleaved
     stereo, at most samplesPerFrame() frames). False once failed. */
  bool submit(const int16_t *samples, size_t frames);
  size_t samplesPerFrame() const { return maxSamples_; }

  /* Waits for the encoder, then puts the output in place. */
  bool finish();
  /* Stops the encoder and removes the temporary; harmless twice. */
  void cancel();

  std::string error();
  const std::string &out() const { return out_; }
  /* The file or folder being written; empty when there is none. */
  const std::string &temporary() const { return path_.temporary(); }
  uint64_t size() const { return path_.size(); }
  /* Temporaries of dead runs to the same out, removed by open(). */
  const std::vector<std::string> &leftovers() const { return path_.leftovers(); }

private:
  void encodeLoop();
  void setError(const std::string &text);

  std::string out_;
  std::string name_;
  OutPath path_;
  std::unique_ptr<Outputs> outputs_; /* the encoder thread's while it runs */
  std::unique_ptr<FrameQueue> queue_;
  FrameQueue::Slot *current_ = nullptr;
  size_t maxSamples_ = 0;
  std::thread thread_;
  std::mutex errorMutex_;
  std::string error_;
};

#endif
