/*
 * Runs a capture. open makes the temporary, the encoders, a queue of slots (one per producer plus
 * spares, each with its own scaler) and the encoder thread. Producers acquire a slot, draw into it
 * and submit it with its number, and the picture is converted on the producer's own thread.
 * encodeLoop pops slots in number order, encodes the audio and then the picture, and frees each
 * slot. finish closes the queue, joins the thread, drops the encoders and moves the temporary into
 * place. Any failure aborts the queue so that both sides stop, and the first error is kept.
 */
#include "video/video_writer.h"

#include <csignal>
#include <exception>

bool VideoWriter::open(const std::string &out, const VideoSettings &settings,
                       const std::string &name) {
  // Drops whatever an earlier open left, so the writer can be opened again.
  cancel();
  out_ = out;
  name_ = name.empty() ? out : name;
  error_.clear();
  /* Writing past a file size limit must fail the write, not kill us. */
  std::signal(SIGXFSZ, SIG_IGN);
  OutKind kind = outKindOf(out);
  if (kind == OutKind::UNKNOWN) {
    setError(out + ": unknown extension (use .mp4, .webm, or a folder ending in /)");
    return false;
  }
  if (!path_.create(out, kind)) {
    setError(path_.error());
    return false;
  }
  outputs_.reset(new Outputs);
  if (!outputs_->open(kind, path_.temporary(), settings)) {
    setError(outputs_->error());
    cancel();
    return false;
  }
  /* A frame spans at most this many samples (rounding may add one). */
  maxSamples_ = static_cast<size_t>(AudioTrack::IN_RATE / settings.fps + 2);
  size_t pixelBytes = static_cast<size_t>(settings.drawWidth) *
                      static_cast<size_t>(settings.drawHeight) * 4;
  size_t producers = settings.producers > 0 ? static_cast<size_t>(settings.producers) : 1;
  try {
    queue_.reset(new SlotQueue<Slot>(producers + SPARE_SLOTS));
    for (Slot &slot : queue_->slots()) {
      slot.pixels.resize(pixelBytes);
      slot.audio.reserve(maxSamples_ * 2); /* so filling it never allocates */
      if (!outputs_->openScaler(slot.scaler)) {
        setError("cannot scale the picture to the output size");
        queue_.reset();
        cancel();
        return false;
      }
    }
    nextNumber_ = 0;
    thread_ = std::thread(&VideoWriter::encodeLoop, this);
  } catch (const std::exception &e) { /* no memory for the slots, or no thread */
    setError(std::string("cannot start the encoder: ") + e.what());
    queue_.reset();
    cancel();
    return false;
  }
  return true;
}

static std::string withoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

static void replaceAll(std::string &text, const std::string &from,
                       const std::string &to) {
  if (from.empty())
    return;
  // at moves past the inserted text, so a `to` that contains `from` is not replaced again and the
  // loop ends.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to), at += to.size();
}

void VideoWriter::setError(const std::string &text) {
  std::string shown = text;
  std::string name = withoutSlash(name_);
  replaceAll(shown, path_.temporary(), name);
  if (name_ != out_)
    replaceAll(shown, withoutSlash(out_), name);
  // Producers and the encoder thread may fail at the same moment; the lock keeps exactly one
  // message, the first.
  std::lock_guard<std::mutex> lock(errorMutex_);
  if (error_.empty())
    error_ = shown;
}

std::string VideoWriter::error() {
  std::lock_guard<std::mutex> lock(errorMutex_);
  return error_;
}

void VideoWriter::encodeLoop() {
  // pop returns null after an abort, or after close once no slot with the next number is left.
  while (Slot *slot = queue_->pop()) {
    bool ok = outputs_->addSamples(slot->audio.data(), slot->audio.size() / 2) &&
              outputs_->addPicture(slot->converted);
    // The slot goes back before the failure is handled, so that a producer waiting in acquire can
    // move on until the abort wakes it.
    queue_->release(slot);
    if (!ok) {
      setError(outputs_->error());
      queue_->abort(); /* the drawing side stops at its next picture */
      return;
    }
  }
  // After an abort the outputs are left unfinished; finish or cancel then removes the temporary.
  if (queue_->aborted())
    return;
  if (!outputs_->finish()) {
    setError(outputs_->error());
    queue_->abort();
  }
}

VideoWriter::Slot *VideoWriter::acquire() { return queue_ ? queue_->acquire() : nullptr; }

void VideoWriter::giveBack(Slot *slot) {
  if (queue_ && slot)
    queue_->release(slot);
}

bool VideoWriter::submit(Slot *slot, uint64_t number, const int16_t *samples,
                         size_t frames) {
  if (!queue_ || !slot)
    return false;
  // Checked before copying, because each slot's audio was reserved for only maxSamples_ frames.
  bool ok = frames <= maxSamples_;
  if (!ok) {
    setError("too many samples for one frame");
  } else {
    slot->audio.assign(samples, samples + 2 * frames);
    slot->converted =
        slot->scaler.scale(slot->pixels.data(), static_cast<int64_t>(number));
    ok = slot->converted != nullptr;
    if (!ok)
      setError("out of memory");
  }
  if (!ok) {
    queue_->release(slot);
    queue_->abort(); /* a gap in the numbers: nothing after it can be encoded */
    return false;
  }
  queue_->push(slot, number);
  // push still queues the slot after an abort; the return value tells the producer to stop.
  return !queue_->aborted();
}

uint8_t *VideoWriter::picture() {
  if (!queue_)
    return nullptr;
  // Repeated calls before submit return the same slot.
  if (!current_)
    current_ = queue_->acquire();
  return current_ ? current_->pixels.data() : nullptr;
}

bool VideoWriter::submit(const int16_t *samples, size_t frames) {
  if (!picture())
    return false;
  Slot *slot = current_;
  current_ = nullptr;
  return submit(slot, nextNumber_++, samples, frames);
}

bool VideoWriter::finish() {
  if (!queue_) {
    setError(out_ + ": not open");
    return false;
  }
  if (current_) { /* drawn into but never handed over: not part of the capture */
    queue_->release(current_);
    current_ = nullptr;
  }
  queue_->close();
  // join returns once encodeLoop has popped every pushed slot and has either finished the outputs
  // or aborted.
  thread_.join();
  bool encoded = !queue_->aborted();
  outputs_.reset(); /* every file closed before it moves */
  queue_.reset();
  if (!encoded) {
    path_.remove();
    return false;
  }
  if (!path_.commit()) {
    setError(path_.error());
    return false;
  }
  return true;
}

void VideoWriter::cancel() {
  if (queue_) {
    queue_->abort();
    // The thread is not joinable when open failed before starting it.
    if (thread_.joinable())
      thread_.join();
  }
  current_ = nullptr;
  outputs_.reset();
  queue_.reset();
  path_.remove();
}
