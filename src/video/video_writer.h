/* Writes a capture: pictures and the samples that go with them in, one
   finished file (or frames folder) at OUT out, or nothing at all. Pictures
   may come from several threads at once, each converted to the encoder's
   format on the thread that hands it in; encoding and muxing run on a
   thread of their own, in picture order, behind a few frame slots, so the
   callers only wait when the encoder falls behind. Knows nothing of SDL. */
#ifndef QM_VIDEO_VIDEO_WRITER_H
#define QM_VIDEO_VIDEO_WRITER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/out_path.h"
#include "video/outputs.h"
#include "video/picture_scaler.h"
#include "video/slot_queue.h"
#include "video/video_settings.h"

class VideoWriter {
public:
  /* Slots beyond one per producer: one being encoded, one ready after it. */
  static const size_t SPARE_SLOTS = 2;

  /* One picture on its way: drawn into, converted, then encoded. */
  struct Slot {
    std::vector<uint8_t> pixels; /* drawWidth x drawHeight, 8-bit BGRA */
    std::vector<int16_t> audio;  /* the samples that go with it */
    PictureScaler scaler;        /* the slot's own: conversions run in parallel */
    AVFrame *converted = nullptr;
  };

  VideoWriter() = default;
  ~VideoWriter() { cancel(); }
  VideoWriter(const VideoWriter &) = delete;
  VideoWriter &operator=(const VideoWriter &) = delete;

  /* Makes the temporary beside out and sets the encoders up; false with
     error() set, leaving nothing behind. Messages name the output `name`
     (by default out), never the temporary. */
  bool open(const std::string &out, const VideoSettings &settings,
            const std::string &name = "");

  /* Any thread, up to settings.producers at once: a free slot to draw a
     picture into, waiting for one; null once the writer has failed. Take it
     before the picture's number (slot_queue.h says why). */
  Slot *acquire();
  /* Any thread: the slot's picture (drawWidth x drawHeight, 8-bit BGRA in
     memory order, rows packed) and its samples (44 100 Hz 16-bit
     interleaved stereo, at most samplesPerFrame() frames), converted here
     and queued as picture `number`; pictures are numbered 0, 1, 2, ...
     without gaps. The slot is the writer's again. False once failed. */
  bool submit(Slot *slot, uint64_t number, const int16_t *samples, size_t frames);
  /* A slot acquired and not to be submitted. */
  void giveBack(Slot *slot);
  size_t samplesPerFrame() const { return maxSamples_; }

  /* One producer, over acquire and submit (the tests and the writer bench
     use it): where to put the next picture, and handing it over with its
     samples as the next number. */
  uint8_t *picture();
  bool submit(const int16_t *samples, size_t frames);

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
  std::unique_ptr<SlotQueue<Slot>> queue_;
  Slot *current_ = nullptr; /* of the one producer's calls */
  uint64_t nextNumber_ = 0;
  size_t maxSamples_ = 0;
  std::thread thread_;
  std::mutex errorMutex_;
  std::string error_;
};

#endif
