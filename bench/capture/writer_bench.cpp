/* Where a capture's time goes on the writer's side: the picture conversion
   alone, and whole frames through each format's encoder and muxer. Frames at
   the player's 1920x1080, so the figures compare with the drawing's. */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

#include "video/picture_scaler.h"
#include "video/video_writer.h"

namespace fs = std::filesystem;

static const int W = 1920, H = 1080;

/* Something between a flat test card and noise: moving gradients. */
static void paint(uint8_t *bgra, int frame) {
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      uint8_t *p = bgra + 4 * (static_cast<size_t>(y) * W + x);
      p[0] = static_cast<uint8_t>(x + frame * 3);
      p[1] = static_cast<uint8_t>(y + frame);
      p[2] = static_cast<uint8_t>((x ^ y) + frame * 5);
      p[3] = 255;
    }
}

static void BM_ScaleToYuv(benchmark::State &state) {
  int outW = static_cast<int>(state.range(0)), outH = outW * 9 / 16;
  std::vector<uint8_t> picture(static_cast<size_t>(W) * H * 4);
  paint(picture.data(), 0);
  PictureScaler scaler;
  scaler.open(W, H, outW, outH, AV_PIX_FMT_YUV420P);
  int64_t pts = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(scaler.scale(picture.data(), pts++));
}
BENCHMARK(BM_ScaleToYuv)->Arg(1920)->Arg(640)->Unit(benchmark::kMillisecond);

/* Frames a second the writer sustains, its thread and the encoder's. */
static void BM_WriteFrames(benchmark::State &state) {
  av_log_set_level(AV_LOG_ERROR);
  const char *outs[] = {"bench.mp4", "bench.webm", "bench/"};
  std::string pattern = (fs::temp_directory_path() / "qm-writer-XXXXXX").string();
  std::string dir = mkdtemp(pattern.data());
  VideoSettings settings; /* 1920x1080 at 60 */
  std::vector<int16_t> audio(735 * 2, 0);
  std::vector<std::vector<uint8_t>> pictures(8, std::vector<uint8_t>(size_t(W) * H * 4));
  for (size_t i = 0; i < pictures.size(); i++)
    paint(pictures[i].data(), static_cast<int>(i));
  int64_t frames = 0;
  for (auto _ : state) {
    VideoWriter writer;
    writer.open(dir + "/" + outs[state.range(0)], settings);
    for (int k = 0; k < 120; k++) {
      uint8_t *p = writer.picture();
      std::copy(pictures[k % 8].begin(), pictures[k % 8].end(), p);
      writer.submit(audio.data(), 735);
    }
    writer.finish();
    frames += 120;
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.SetLabel(outs[state.range(0)]);
  fs::remove_all(dir);
}
BENCHMARK(BM_WriteFrames)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
