/* Records the default sink's monitor on PipeWire's own protocol and logs
   every graph cycle's buffer: when the cycle began, by PipeWire's time
   report, and the frames so far. A monitor hands over in one cycle what its
   sink played in the cycle before, so every recorded frame gets the moment
   PipeWire has it played. Asks for a long quantum, so as not to shorten the
   graph's.

   pipewire_record RAW LOG SECONDS
   LOG lines: "<cycle start, monotonic ns> <frames received so far>
   <frames held in the resampler>". */
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

struct Cycle {
  long long startNs;
  unsigned long long frames;
  unsigned long long buffered;
};

/* Kept in memory, written at the end: the graph's thread must not wait on
   a disk. */
static std::vector<char> audio;
static std::vector<Cycle> cycles;
static pw_stream *stream;
static unsigned long long frames = 0;

static void onProcess(void *) {
  pw_time time;
  std::memset(&time, 0, sizeof time);
  pw_stream_get_time_n(stream, &time, sizeof time);
  pw_buffer *buffer = pw_stream_dequeue_buffer(stream);
  if (!buffer)
    return;
  spa_data &data = buffer->buffer->datas[0];
  uint32_t bytes = data.data ? data.chunk->size : 0;
  if (audio.size() + bytes <= audio.capacity() && cycles.size() < cycles.capacity()) {
    const char *from = static_cast<const char *>(data.data) + data.chunk->offset;
    audio.insert(audio.end(), from, from + bytes);
    frames += bytes / 4;
    cycles.push_back({static_cast<long long>(time.now), frames,
                      static_cast<unsigned long long>(time.buffered)});
  }
  pw_stream_queue_buffer(stream, buffer);
}

int main(int argc, char **argv) {
  double seconds = argc == 4 ? std::atof(argv[3]) : 0;
  if (!(seconds > 0 && seconds < 600)) {
    std::fprintf(stderr, "usage: pipewire_record RAW LOG SECONDS\n");
    return 2;
  }
  audio.reserve(static_cast<size_t>((seconds + 1) * 44100 * 4));
  cycles.reserve(static_cast<size_t>((seconds + 1) * 48000 / 16));
  pw_init(&argc, &argv);
  pw_thread_loop *loop = pw_thread_loop_new("pipewire_record", nullptr);
  pw_stream_events events;
  std::memset(&events, 0, sizeof events);
  events.version = PW_VERSION_STREAM_EVENTS;
  events.process = onProcess;
  stream = pw_stream_new_simple(
      pw_thread_loop_get_loop(loop), "pipewire_record",
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                        PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_NODE_LATENCY,
                        "8192/48000", nullptr),
      &events, nullptr);
  if (!stream) {
    std::fprintf(stderr, "pipewire_record: no PipeWire\n");
    return 1;
  }
  uint8_t space[1024];
  spa_pod_builder builder;
  spa_pod_builder_init(&builder, space, sizeof space);
  spa_audio_info_raw info;
  std::memset(&info, 0, sizeof info);
  info.format = SPA_AUDIO_FORMAT_S16_LE;
  info.rate = 44100;
  info.channels = 2;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  const spa_pod *params[1] = {
      spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  pw_thread_loop_lock(loop);
  pw_thread_loop_start(loop);
  pw_stream_connect(stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                    static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                 PW_STREAM_FLAG_MAP_BUFFERS |
                                                 PW_STREAM_FLAG_RT_PROCESS),
                    params, 1);
  pw_thread_loop_unlock(loop);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  pw_thread_loop_lock(loop);
  pw_stream_destroy(stream);
  pw_thread_loop_unlock(loop);
  pw_thread_loop_stop(loop);
  pw_thread_loop_destroy(loop);

  FILE *raw = std::fopen(argv[1], "wb");
  FILE *log = std::fopen(argv[2], "w");
  if (!raw || !log) {
    std::perror("pipewire_record");
    return 1;
  }
  std::fwrite(audio.data(), 1, audio.size(), raw);
  for (const Cycle &c : cycles)
    std::fprintf(log, "%lld %llu %llu\n", c.startNs, c.frames, c.buffered);
  return std::fclose(raw) == 0 && std::fclose(log) == 0 ? 0 : 1;
}
