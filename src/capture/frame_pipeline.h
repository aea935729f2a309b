/* The frames of a capture on their way from the script to the writer. The
   script runs on one thread, as in the player, and each frame's draws are
   recorded there; drawing workers, each with a drawing target of its own,
   draw the recorded frames again side by side, read them back into the
   writer's slots and convert them there. What a frame shows is decided by
   the script alone, so the pictures are the same whatever the number of
   workers or the machine's load. Memory stays the same however long the
   capture: a few frames are on their way at any time. */
#ifndef QM_CAPTURE_FRAME_PIPELINE_H
#define QM_CAPTURE_FRAME_PIPELINE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/draw_list.h"
#include "capture/draw_worker.h"
#include "capture/frame_recorder.h"
#include "video/slot_queue.h"
#include "video/video_writer.h"

/* The number of drawing workers: QM_CAPTURE_WORKERS when set (a benchmark
   knob, 1 to MAX_WORKERS), else the cores this process may run on. */
int drawingWorkers();

class FramePipeline {
public:
  static const int MAX_WORKERS = 16;

  FramePipeline() = default;
  ~FramePipeline() { stop(); }
  FramePipeline(const FramePipeline &) = delete;
  FramePipeline &operator=(const FramePipeline &) = delete;

  /* On the thread that started the video: the workers' targets, then their
     threads. Their pictures go to writer, or nowhere when it is null. False
     with error() set. */
  bool start(int workers, int width, int height, VideoWriter *writer);

  /* Script thread: frame `number`'s draws are recorded from now on, waiting
     for room; false once the pipeline has failed. Numbers go 0, 1, 2, ... */
  bool beginFrame(uint64_t number);
  /* Where the frame's samples go, between beginFrame and endFrame. */
  std::vector<int16_t> &samples();
  /* The frame recorded since beginFrame is handed to the workers. False
     when it could not be recorded whole. */
  bool endFrame();
  /* The frame begun is left out: the show ended in it. */
  void dropFrame();

  /* Every frame handed over drawn and given to the writer, the workers
     ended and their targets closed; false with error() set. */
  bool finish();
  /* The workers ended at once, what is on its way dropped. Harmless twice,
     and before start. */
  void stop();

  /* Frames drawn so far (not in order). */
  uint64_t framesDrawn() const { return drawn_; }
  /* What went wrong; a writer's failure is the writer's to tell. */
  std::string error();

private:
  struct Job {
    DrawList list;
    std::vector<int16_t> samples;
  };

  void work(size_t index);
  void fail(const std::string &text);
  void end();

  std::vector<std::unique_ptr<DrawWorker>> workers_;
  std::vector<std::thread> threads_;
  std::unique_ptr<SlotQueue<Job>> jobs_;
  FrameRecorder recorder_;
  VideoWriter *writer_ = nullptr;
  Job *current_ = nullptr;
  uint64_t number_ = 0;
  std::vector<std::vector<uint8_t>> scratch_; /* a worker's picture, with no writer */
  std::atomic<uint64_t> drawn_{0};
  std::mutex errorMutex_;
  std::string error_;
};

#endif
