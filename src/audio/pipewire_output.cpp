#include "audio/pipewire_output.h"

#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "audio/audio_format.h"

/* How long the stream may take to reach the server before we give up. */
static const int CONNECT_SECONDS = 2;

const pw_stream_events PipeWireOutput::EVENTS = [] {
  pw_stream_events events;
  std::memset(&events, 0, sizeof events);
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = &PipeWireOutput::onStateChanged;
  events.process = &PipeWireOutput::onProcess;
  return events;
}();

std::unique_ptr<PipeWireOutput> PipeWireOutput::open(FillBuffer fill, void *user,
                                                     int bufferFrames) {
  pw_init(nullptr, nullptr);
  /* Standard error is the player's, for its own reports: PipeWire says
     nothing there (as alsa-lib says nothing, see alsa_quiet.h). */
  pw_log_set_level(SPA_LOG_LEVEL_NONE);
  std::unique_ptr<PipeWireOutput> output(new PipeWireOutput(fill, user, bufferFrames));
  if (!output->connect())
    return nullptr;
  return output;
}

void PipeWireOutput::onStateChanged(void *self, enum pw_stream_state,
                                    enum pw_stream_state state, const char *) {
  PipeWireOutput *output = static_cast<PipeWireOutput *>(self);
  output->state_ = state;
  /* Gone while playing: the server stopped, or dropped us. */
  if (output->connected_ &&
      (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED))
    output->lost();
  pw_thread_loop_signal(output->loop_, false);
}

void PipeWireOutput::onProcess(void *self) {
  static_cast<PipeWireOutput *>(self)->process();
}

bool PipeWireOutput::connect() {
  loop_ = pw_thread_loop_new("quavermoth-sound", nullptr);
  if (!loop_)
    return false;
  /* The configuration of PipeWire's real-time clients, as SDL's device has:
     the graph's thread of ours runs at the priority the system grants, so
     that a busy machine does not make the stream late. */
  context_ =
      pw_context_new(pw_thread_loop_get_loop(loop_),
                     pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
  if (!context_)
    return false;
  core_ = pw_context_connect(context_, nullptr, 0);
  if (!core_)
    return false;
  pw_properties *props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE,
      "Music", PW_KEY_APP_NAME, "Quavermoth", nullptr);
  if (!props)
    return false;
  /* The buffer asked for, as SDL asks: the graph's quantum follows from it. */
  pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", bufferFrames_, AUDIO_RATE);
  /* Takes the properties, whatever happens. */
  stream_ = pw_stream_new(core_, "Music", props);
  if (!stream_)
    return false;
  pw_stream_add_listener(stream_, &listener_, &EVENTS, this);

  uint8_t podSpace[1024];
  spa_pod_builder builder;
  spa_pod_builder_init(&builder, podSpace, sizeof podSpace);
  spa_audio_info_raw info;
  std::memset(&info, 0, sizeof info);
  info.format = SPA_AUDIO_FORMAT_S16;
  info.rate = AUDIO_RATE;
  info.channels = AUDIO_CHANNELS;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  const spa_pod *params[1] = {
      spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};

  pw_thread_loop_lock(loop_);
  loopRunning_ = pw_thread_loop_start(loop_) == 0;
  bool ready = loopRunning_ &&
               pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                 static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                              PW_STREAM_FLAG_MAP_BUFFERS |
                                                              PW_STREAM_FLAG_RT_PROCESS),
                                 params, 1) == 0;
  /* Connected once the server has taken it, linked or not (as SDL waits). */
  while (ready && state_ != PW_STREAM_STATE_PAUSED &&
         state_ != PW_STREAM_STATE_STREAMING) {
    if (state_ == PW_STREAM_STATE_ERROR ||
        pw_thread_loop_timed_wait(loop_, CONNECT_SECONDS) != 0)
      ready = false;
  }
  connected_ = ready;
  pw_thread_loop_unlock(loop_);
  return ready;
}

PipeWireOutput::~PipeWireOutput() {
  if (loop_)
    pw_thread_loop_lock(loop_);
  connected_ = false; /* what follows is no loss */
  if (stream_)
    pw_stream_destroy(stream_);
  if (core_)
    pw_core_disconnect(core_);
  if (loop_)
    pw_thread_loop_unlock(loop_);
  if (loopRunning_)
    pw_thread_loop_stop(loop_);
  if (context_)
    pw_context_destroy(context_);
  if (loop_)
    pw_thread_loop_destroy(loop_);
}

static int64_t monotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

PipeWireFigures PipeWireOutput::figures(int64_t *reportNs) {
  PipeWireFigures figures;
  pw_time time;
  std::memset(&time, 0, sizeof time);
  *reportNs = 0;
  if (pw_stream_get_time_n(stream_, &time, sizeof time) != 0)
    return figures;
  *reportNs = time.now;
  figures.known = time.rate.denom > 0;
  figures.rateNum = time.rate.num;
  figures.rateDenom = time.rate.denom;
  figures.delay = time.delay;
  figures.queuedFrames = static_cast<int64_t>(std::min<uint64_t>(time.queued, INT64_MAX));
  figures.bufferedFrames =
      static_cast<int64_t>(std::min<uint64_t>(time.buffered, INT64_MAX));
  figures.ageNs = monotonicNs() - time.now;
  return figures;
}

void PipeWireOutput::process() {
  /* Held from the time report to the queueing, so what is queued is always
     what the report counts and a timingNow sees the two agree. */
  std::lock_guard<std::mutex> hold(fillMutex_);
  pw_buffer *buffer = pw_stream_dequeue_buffer(stream_);
  if (!buffer)
    return;
  spa_data &data = buffer->buffer->datas[0];
  uint64_t room = data.data ? data.maxsize / FRAME_BYTES : 0;
  /* What the resampler asks for this cycle; without a word, one buffer. */
  uint64_t wanted =
      buffer->requested ? buffer->requested : static_cast<uint64_t>(bufferFrames_);
  int count = static_cast<int>(std::min(wanted, room));
  PipeWireFigures now = figures(&lastReportNs_);
  if (count > 0)
    fill(static_cast<int16_t *>(data.data), count, pipewireFillTiming(now, count));
  lastCount_ = count;
  data.chunk->offset = 0;
  data.chunk->stride = FRAME_BYTES;
  data.chunk->size = static_cast<uint32_t>(count) * FRAME_BYTES;
  buffer->size = static_cast<uint64_t>(count);
  pw_stream_queue_buffer(stream_, buffer);
}

bool PipeWireOutput::timingNow(FillTiming *timing, void (*atThatMoment)(void *),
                               void *user) {
  std::lock_guard<std::mutex> hold(fillMutex_);
  atThatMoment(user);
  int64_t reportNs = 0;
  PipeWireFigures now = figures(&reportNs);
  /* The graph takes a buffer in the cycle it is queued in, so it counts as
     queued no more; until the next cycle it is still on its way. */
  *timing = pipewireFillTiming(now, reportNs == lastReportNs_ ? lastCount_ : 0);
  return now.known;
}
