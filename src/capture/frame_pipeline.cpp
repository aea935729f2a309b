#include "capture/frame_pipeline.h"

#include <SDL.h>
#include <sched.h>

#include <cstdlib>
#include <exception>

/* Frames recorded beyond one a worker: the script can run ahead a little. */
static const size_t SPARE_JOBS = 2;

int drawingWorkers() {
  if (const char *knob = std::getenv("QM_CAPTURE_WORKERS")) {
    char *end;
    long n = std::strtol(knob, &end, 10);
    if (*knob && !*end && n >= 1 && n <= FramePipeline::MAX_WORKERS)
      return static_cast<int>(n);
  }
  cpu_set_t cores;
  int n = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  return n < 1 ? 1 : n > FramePipeline::MAX_WORKERS ? FramePipeline::MAX_WORKERS : n;
}

bool FramePipeline::start(int workers, int width, int height, VideoWriter *writer) {
  stop();
  writer_ = writer;
  error_.clear();
  drawn_ = 0;
  number_ = 0;
  /* Making the workers' targets switches this thread's context: it gets its
     own back before any worker runs, so it never switches beside them. */
  SDL_Window *ownWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext ownContext = SDL_GL_GetCurrentContext();
  try {
    jobs_.reset(new SlotQueue<Job>(static_cast<size_t>(workers) + SPARE_JOBS));
    for (int i = 0; i < workers; i++) {
      workers_.emplace_back(new DrawWorker);
      if (!workers_.back()->open(width, height)) {
        fail(workers_.back()->error());
        end();
        return false;
      }
      if (!writer)
        scratch_.emplace_back(static_cast<size_t>(width) * height * 4);
    }
    if (ownWindow)
      SDL_GL_MakeCurrent(ownWindow, ownContext);
    for (size_t i = 0; i < workers_.size(); i++)
      threads_.emplace_back(&FramePipeline::work, this, i);
  } catch (const std::exception &e) { /* no memory, or no thread */
    fail(std::string("cannot start the drawing: ") + e.what());
    stop();
    return false;
  }
  return true;
}

void FramePipeline::fail(const std::string &text) {
  {
    std::lock_guard<std::mutex> lock(errorMutex_);
    if (error_.empty())
      error_ = text;
  }
  if (jobs_)
    jobs_->abort(); /* the script's side and the other workers stop */
}

std::string FramePipeline::error() {
  std::lock_guard<std::mutex> lock(errorMutex_);
  if (error_.empty() && writer_)
    return writer_->error();
  return error_;
}

void FramePipeline::work(size_t index) {
  DrawWorker &worker = *workers_[index];
  worker.take();
  for (;;) {
    /* The slot first, then the frame: the earliest frame always has one. */
    VideoWriter::Slot *slot = writer_ ? writer_->acquire() : nullptr;
    if (writer_ && !slot) {
      fail(""); /* the writer failed, and says why */
      break;
    }
    uint64_t number;
    Job *job = jobs_->pop(&number);
    if (!job) {
      if (slot)
        writer_->giveBack(slot);
      break;
    }
    uint8_t *pixels = slot ? slot->pixels.data() : scratch_[index].data();
    bool drawn = worker.draw(job->list, pixels);
    bool handed = false;
    if (drawn && slot)
      handed =
          writer_->submit(slot, number, job->samples.data(), job->samples.size() / 2);
    else if (slot)
      writer_->giveBack(slot);
    jobs_->release(job);
    if (!drawn || (slot && !handed)) {
      fail(drawn ? "" : worker.error());
      break;
    }
    drawn_++;
  }
  worker.letGo();
  SDL_TLSCleanup(); /* SDL's per-thread state, freed only for its own threads */
}

bool FramePipeline::beginFrame(uint64_t number) {
  Job *job = jobs_ ? jobs_->acquire() : nullptr;
  if (!job)
    return false;
  recorder_.release(job->list); /* drawn since it was last recorded */
  current_ = job;
  number_ = number;
  recorder_.begin(job->list);
  return true;
}

std::vector<int16_t> &FramePipeline::samples() { return current_->samples; }

bool FramePipeline::endFrame() {
  recorder_.end();
  Job *job = current_;
  current_ = nullptr;
  if (recorder_.failed()) {
    jobs_->release(job);
    fail("out of memory while recording frame " + std::to_string(number_));
    return false;
  }
  jobs_->push(job, number_);
  return true;
}

void FramePipeline::dropFrame() {
  recorder_.end();
  jobs_->release(current_);
  current_ = nullptr;
}

bool FramePipeline::finish() {
  if (!jobs_)
    return false;
  jobs_->close();
  for (std::thread &thread : threads_)
    thread.join();
  bool whole = !jobs_->aborted();
  end();
  return whole;
}

void FramePipeline::stop() {
  if (jobs_)
    jobs_->abort();
  for (std::thread &thread : threads_)
    thread.join();
  end();
}

/* After the threads: on the thread that started them. */
void FramePipeline::end() {
  recorder_.clear();
  for (auto &worker : workers_)
    worker->close();
  threads_.clear();
  workers_.clear();
  jobs_.reset();
  scratch_.clear();
  current_ = nullptr;
}
