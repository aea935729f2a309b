/* Costs of the audio library's parts: decoding, the spectrum, and the two
   calls the player makes every frame. */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/mp3_stream.h"
#include "audio/song_decoder.h"
#include "audio/spectrum.h"

static const std::string MUSIC = std::string(QM_SOURCE_DIR) + "/demo/lowrider.mp3";

/* The whole demo song decoded as the stream thread does it; "x_real_time"
   is seconds of music decoded a second. */
static void BM_DecodeSong(benchmark::State &state) {
  std::vector<int16_t> chunk(2 * 1152);
  double musicSeconds = 0;
  for (auto _ : state) {
    SongDecoder file;
    if (!file.open(MUSIC.c_str())) {
      state.SkipWithError("cannot open the demo music");
      return;
    }
    size_t frames = 0, n;
    while ((n = file.read(chunk.data(), 1152)) > 0)
      frames += n;
    musicSeconds += frames / 44100.0;
  }
  state.counters["x_real_time"] =
      benchmark::Counter(musicSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeSong)->Unit(benchmark::kMillisecond)->UseRealTime();

/* The same through the decoder thread and its ring, drained as fast as it
   fills. */
static void BM_DecodeSongThroughRing(benchmark::State &state) {
  std::vector<int16_t> chunk(2 * 4096);
  double musicSeconds = 0;
  for (auto _ : state) {
    Mp3Stream stream;
    if (!stream.open(MUSIC.c_str())) {
      state.SkipWithError("cannot open the demo music");
      return;
    }
    size_t frames = 0;
    for (;;) {
      bool all = stream.decodedAll();
      size_t n = stream.ring().pop(chunk.data(), 4096);
      frames += n;
      if (n == 0 && all)
        break;
      if (n == 0)
        std::this_thread::yield();
    }
    musicSeconds += frames / 44100.0;
  }
  state.counters["x_real_time"] =
      benchmark::Counter(musicSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeSongThroughRing)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Spectrum(benchmark::State &state) {
  Spectrum spectrum;
  std::vector<float> in(Spectrum::SIZE), out(Spectrum::BINS);
  for (int i = 0; i < Spectrum::SIZE; i++)
    in[i] = static_cast<float>(0.5 * std::sin(i * 0.3) + 0.2 * std::sin(i * 1.7));
  for (auto _ : state) {
    spectrum.compute(in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Spectrum);

/* The per-frame calls on a playing stream (the silent stand-in device, so
   that no sound server is needed). */
class Playing : public benchmark::Fixture {
public:
  void SetUp(const benchmark::State &) override {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    BASS_Init(-1, 44100, 0, nullptr, nullptr);
    handle = BASS_StreamCreateFile(false, MUSIC.c_str(), 0, 0, 0);
    BASS_ChannelPlay(handle, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  void TearDown(const benchmark::State &) override { BASS_Free(); }
  HSTREAM handle = 0;
};

BENCHMARK_F(Playing, BM_ChannelGetData)(benchmark::State &state) {
  std::vector<float> fft(256);
  for (auto _ : state) {
    BASS_ChannelGetData(handle, fft.data(), BASS_DATA_FFT512);
    benchmark::DoNotOptimize(fft.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_F(Playing, BM_ChannelGetPosition)(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(BASS_ChannelGetPosition(handle, BASS_POS_BYTE));
}

BENCHMARK_MAIN();
