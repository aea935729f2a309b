/* Costs of what the studio and the capture tool add: decoding files that
   need resampling, and seeks, which decode on to the target or from the
   start again when it lies behind. */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/bass_probe.h"
#include "audio/song_decoder.h"

static const std::string MUSIC = std::string(QM_SOURCE_DIR) + "/demo/lowrider.mp3";
static const std::string RATES = std::string(QM_SOURCE_DIR) + "/tests/fixtures/rates/";

/* A second of stereo at the file's rate, decoded and resampled to 44.1 kHz
   (at 44.1 kHz: decoded only, for comparison); "x_real_time" is seconds of
   music a second. */
static void BM_DecodeResampled(benchmark::State &state) {
  long rate = static_cast<long>(state.range(0));
  std::string path =
      RATES + std::to_string(rate) + (rate == 44100 ? "_reference.mp3" : "_stereo.mp3");
  std::vector<int16_t> chunk(2 * 1152);
  double musicSeconds = 0;
  for (auto _ : state) {
    SongDecoder song;
    if (!song.open(path.c_str())) {
      state.SkipWithError("cannot open the fixture");
      return;
    }
    size_t frames = 0, n;
    while ((n = song.read(chunk.data(), 1152)) > 0)
      frames += n;
    musicSeconds += frames / 44100.0;
  }
  state.counters["x_real_time"] =
      benchmark::Counter(musicSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeResampled)->Arg(22050)->Arg(48000)->Arg(44100)->UseRealTime();

/* A decode stream of the demo song moved to its middle (38.4 s): from the
   start (decoding on) or from its end (decoding from the start again). */
static void BM_SeekDecodeStream(benchmark::State &state) {
  const bool fromTheEnd = state.range(0) != 0;
  BASS_Init(0, 44100, 0, nullptr, nullptr);
  HSTREAM h = BASS_StreamCreateFile(false, MUSIC.c_str(), 0, 0, BASS_STREAM_DECODE);
  const QWORD middle = 4 * 44100 * 384 / 10,
              end = BASS_ChannelGetLength(h, BASS_POS_BYTE);
  for (auto _ : state) {
    state.PauseTiming();
    BASS_ChannelSetPosition(h, fromTheEnd ? end : 0, BASS_POS_BYTE);
    state.ResumeTiming();
    BASS_ChannelSetPosition(h, middle, BASS_POS_BYTE);
  }
  BASS_Free();
}
BENCHMARK(BM_SeekDecodeStream)
    ->ArgName("from_the_end")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/* The played demo song (on the silent stand-in device) sent back and forth
   between 10 s and 10 s + span, as the studio's keys do (a bar is 2.4 s, a
   section 19.2 s): the time from the call to the first frame of the new
   place handed to the device, which includes waiting for the device's next
   buffer (23 ms apart). "forward_ms" and "back_ms" are the calls alone. A
   move forward decodes on to the target; one back replays kept frames when
   the target is among the last 23.8 s, and decodes from the start when not. */
static void BM_SeekPlaying(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  BASS_Init(-1, 44100, 0, nullptr, nullptr);
  HSTREAM h = BASS_StreamCreateFile(false, MUSIC.c_str(), 0, 0, 0);
  BASS_ChannelPlay(h, true);
  const uint64_t targets[2] = {
      44100 * 10, static_cast<uint64_t>(44100 * (10000 + state.range(0)) / 1000)};
  double callSeconds[2] = {0, 0};
  int64_t i = 0;
  for (auto _ : state) {
    uint64_t target = targets[i++ % 2];
    auto start = Clock::now();
    BASS_ChannelSetPosition(h, 4 * target, BASS_POS_BYTE);
    auto called = Clock::now();
    BassProbe probe;
    while (bassProbe(&probe) && probe.deliveredFrames <= target)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    auto delivered = Clock::now();
    callSeconds[target == targets[1] ? 0 : 1] +=
        std::chrono::duration<double>(called - start).count();
    state.SetIterationTime(std::chrono::duration<double>(delivered - start).count());
  }
  double moves = static_cast<double>(state.iterations()) / 2;
  state.counters["forward_ms"] = benchmark::Counter(1000 * callSeconds[0] / moves);
  state.counters["back_ms"] = benchmark::Counter(1000 * callSeconds[1] / moves);
  BASS_Free();
}
BENCHMARK(BM_SeekPlaying)
    ->ArgName("span_ms")
    ->Arg(2400)
    ->Arg(19200)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
