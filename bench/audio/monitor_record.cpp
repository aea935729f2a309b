/* Records the default source (a null sink's monitor) through libpulse and
   logs when each piece arrived and how long until its newest frame is
   played, as the server reports it: a monitor hands over what its sink has
   rendered, before the sink plays it, so the latency is negative. Every
   recorded frame then gets the moment the server has it played.

   monitor_record RAW LOG SECONDS [FRAGMENT-MS=10]
   LOG lines: "<monotonic ns> <frames received so far> <latency us, or x>". */
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

static pa_threaded_mainloop *loop;
static FILE *raw, *log_;
static unsigned long long frames = 0;

static long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

static void onRead(pa_stream *stream, size_t, void *) {
  const void *data;
  size_t bytes;
  while (pa_stream_readable_size(stream) > 0 &&
         pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
    long long arrived = nowNs();
    static const char zeros[4096] = {0};
    for (size_t done = 0; done < bytes;) { /* a hole is silence */
      size_t n = data ? bytes : std::min(bytes - done, sizeof zeros);
      std::fwrite(data ? data : zeros, 1, n, raw);
      done += n;
    }
    frames += bytes / 4;
    pa_stream_drop(stream);
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &usec, &negative) == 0)
      std::fprintf(log_, "%lld %llu %lld\n", arrived, frames,
                   negative ? -static_cast<long long>(usec)
                            : static_cast<long long>(usec));
    else
      std::fprintf(log_, "%lld %llu x\n", arrived, frames);
  }
}

static void onState(pa_stream *, void *) { pa_threaded_mainloop_signal(loop, 0); }
static void onContextState(pa_context *, void *) { pa_threaded_mainloop_signal(loop, 0); }

int main(int argc, char **argv) {
  double seconds = argc >= 4 ? std::atof(argv[3]) : 0;
  int fragmentMs = argc >= 5 ? std::atoi(argv[4]) : 10;
  if (argc < 4 || !(seconds > 0) || fragmentMs <= 0) {
    std::fprintf(stderr, "usage: monitor_record RAW LOG SECONDS [FRAGMENT-MS]\n");
    return 2;
  }
  raw = std::fopen(argv[1], "wb");
  log_ = std::fopen(argv[2], "w");
  if (!raw || !log_) {
    std::perror("monitor_record");
    return 1;
  }
  loop = pa_threaded_mainloop_new();
  pa_context *context =
      pa_context_new(pa_threaded_mainloop_get_api(loop), "monitor_record");
  pa_context_set_state_callback(context, onContextState, nullptr);
  pa_threaded_mainloop_lock(loop);
  pa_threaded_mainloop_start(loop);
  pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
  while (pa_context_get_state(context) != PA_CONTEXT_READY) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
      std::fprintf(stderr, "monitor_record: no server\n");
      return 1;
    }
    pa_threaded_mainloop_wait(loop);
  }
  pa_sample_spec spec = {PA_SAMPLE_S16LE, 44100, 2};
  pa_stream *stream = pa_stream_new(context, "monitor_record", &spec, nullptr);
  pa_stream_set_state_callback(stream, onState, nullptr);
  pa_stream_set_read_callback(stream, onRead, nullptr);
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  attr.fragsize = static_cast<uint32_t>(fragmentMs * 44100 / 1000 * 4);
  pa_stream_connect_record(stream, nullptr, &attr,
                           static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                          PA_STREAM_AUTO_TIMING_UPDATE |
                                                          PA_STREAM_INTERPOLATE_TIMING));
  while (pa_stream_get_state(stream) != PA_STREAM_READY) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
      std::fprintf(stderr, "monitor_record: cannot record\n");
      return 1;
    }
    pa_threaded_mainloop_wait(loop);
  }
  pa_threaded_mainloop_unlock(loop);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  pa_threaded_mainloop_lock(loop);
  pa_stream_disconnect(stream);
  pa_threaded_mainloop_unlock(loop);
  pa_threaded_mainloop_stop(loop);
  return std::fclose(raw) == 0 && std::fclose(log_) == 0 ? 0 : 1;
}
