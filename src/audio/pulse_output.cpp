#include "audio/pulse_output.h"

#include <sys/time.h>

#include <algorithm>

#include "audio/audio_format.h"

/* Figures older than this are asked for again, which is about every buffer:
   the server's stalls (an underrun, a busy machine) show at the next one, and
   a round trip on a local socket costs next to nothing. */
static const pa_usec_t REFRESH_USEC = 5000;

PulseOutput::PulseOutput(FillBuffer fill, void *user, int bufferFrames)
    : ServerOutput(fill, user, bufferFrames),
      buffer_(static_cast<size_t>(bufferFrames) * AUDIO_CHANNELS) {}

std::unique_ptr<PulseOutput> PulseOutput::open(FillBuffer fill, void *user,
                                               int bufferFrames) {
  std::unique_ptr<PulseOutput> output(new PulseOutput(fill, user, bufferFrames));
  if (!output->connect(bufferFrames))
    return nullptr;
  return output;
}

/* Gone while playing: the server stopped, or dropped us. */
static bool gone(bool context, int state) {
  return context ? state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED
                 : state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

void PulseOutput::onContextState(pa_context *context, void *self) {
  PulseOutput *output = static_cast<PulseOutput *>(self);
  if (output->connected_ && gone(true, pa_context_get_state(context)))
    output->lost();
  pa_threaded_mainloop_signal(output->loop_, 0);
}

void PulseOutput::onStreamState(pa_stream *stream, void *self) {
  PulseOutput *output = static_cast<PulseOutput *>(self);
  if (output->connected_ && gone(false, pa_stream_get_state(stream)))
    output->lost();
  pa_threaded_mainloop_signal(output->loop_, 0);
}

bool PulseOutput::connect(int bufferFrames) {
  loop_ = pa_threaded_mainloop_new();
  if (!loop_)
    return false;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Quavermoth");
  if (!context_)
    return false;
  pa_context_set_state_callback(context_, &PulseOutput::onContextState, this);
  /* SDL has found the server; no other may be started in its place. */
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return false;
  pa_threaded_mainloop_lock(loop_);
  loopRunning_ = pa_threaded_mainloop_start(loop_) == 0;
  pa_context_state_t state;
  while (loopRunning_ && (state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
         PA_CONTEXT_IS_GOOD(state))
    pa_threaded_mainloop_wait(loop_);
  bool ready = loopRunning_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
  if (ready) {
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = AUDIO_RATE;
    spec.channels = AUDIO_CHANNELS;
    stream_ = pa_stream_new(context_, "Music", &spec, nullptr);
  }
  if (stream_) {
    pa_stream_set_state_callback(stream_, &PulseOutput::onStreamState, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::onWrite, this);
    /* The whole latency asked for, the sink's part included; the server
       splits it between the stream's buffer and the sink. */
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(bufferFrames * FRAME_BYTES);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    pa_stream_flags_t flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    ready =
        pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0;
    pa_stream_state_t streamState;
    while (ready && (streamState = pa_stream_get_state(stream_)) != PA_STREAM_READY &&
           PA_STREAM_IS_GOOD(streamState))
      pa_threaded_mainloop_wait(loop_);
    ready = ready && pa_stream_get_state(stream_) == PA_STREAM_READY;
  }
  connected_ = ready;
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

PulseOutput::~PulseOutput() {
  if (loop_)
    pa_threaded_mainloop_lock(loop_);
  connected_ = false; /* what follows is no loss */
  if (stream_)
    pa_stream_disconnect(stream_);
  if (context_)
    pa_context_disconnect(context_);
  if (loop_)
    pa_threaded_mainloop_unlock(loop_);
  /* No callback runs once the loop's thread has stopped. */
  if (loopRunning_)
    pa_threaded_mainloop_stop(loop_);
  if (stream_)
    pa_stream_unref(stream_);
  if (context_)
    pa_context_unref(context_);
  if (loop_)
    pa_threaded_mainloop_free(loop_);
}

static int64_t realtimeUsec() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

PulseFigures PulseOutput::figures() const {
  PulseFigures figures;
  const pa_timing_info *info = pa_stream_get_timing_info(stream_);
  if (!info || info->read_index_corrupt)
    return figures;
  figures.known = true;
  figures.readBytes = info->read_index;
  figures.sinkUsec =
      static_cast<int64_t>(std::min<pa_usec_t>(info->sink_usec, INT64_MAX));
  figures.playing = info->playing != 0;
  /* The server's stamp is on the wall clock, as libpulse's own age is; a
     step of that clock is wrong for one buffer, until the next figures. */
  figures.ageUsec =
      realtimeUsec() -
      (static_cast<int64_t>(info->timestamp.tv_sec) * 1000000 + info->timestamp.tv_usec);
  return figures;
}

void PulseOutput::onWrite(pa_stream *, size_t bytes, void *self) {
  static_cast<PulseOutput *>(self)->write(bytes);
}

void PulseOutput::write(size_t bytes) {
  std::lock_guard<std::mutex> hold(fillMutex_);
  const size_t room = buffer_.size() / AUDIO_CHANNELS;
  for (size_t frames = bytes / FRAME_BYTES; frames > 0;) {
    size_t n = std::min(frames, room);
    int count = static_cast<int>(n);
    fill(buffer_.data(), count, pulseFillTiming(figures(), writtenFrames_, count));
    if (pa_stream_write(stream_, buffer_.data(), n * FRAME_BYTES, nullptr, 0,
                        PA_SEEK_RELATIVE) < 0)
      break;
    writtenFrames_ += count;
    frames -= n;
  }
  refreshFigures();
}

void PulseOutput::onFiguresRefreshed(pa_stream *, int, void *self) {
  PulseOutput *output = static_cast<PulseOutput *>(self);
  output->refreshing_ = false;
  pa_threaded_mainloop_signal(output->loop_, 0);
}

bool PulseOutput::askForFigures() {
  pa_operation *asked =
      pa_stream_update_timing_info(stream_, &PulseOutput::onFiguresRefreshed, this);
  if (!asked)
    return false;
  refreshing_ = true;
  pa_operation_unref(asked);
  return true;
}

bool PulseOutput::waitForFigures() {
  while (refreshing_ && pa_stream_get_state(stream_) == PA_STREAM_READY)
    pa_threaded_mainloop_wait(loop_);
  return !refreshing_;
}

void PulseOutput::refreshFigures() {
  if (refreshing_)
    return;
  const pa_timing_info *info = pa_stream_get_timing_info(stream_);
  if (!info || pa_timeval_age(&info->timestamp) >= REFRESH_USEC)
    askForFigures();
}

bool PulseOutput::timingNow(FillTiming *timing, void (*atThatMoment)(void *),
                            void *user) {
  pa_threaded_mainloop_lock(loop_);
  waitForFigures(); /* one asked for before now */
  bool fresh = askForFigures() && waitForFigures();
  /* The loop is locked: no buffer is being written. */
  atThatMoment(user);
  PulseFigures now = figures();
  *timing = pulseFillTiming(now, writtenFrames_, 0);
  pa_threaded_mainloop_unlock(loop_);
  return fresh && now.known;
}
