/* Cost of Sprite::render on the player's drawing target (SDL's default
   renderer for flags 0 on whatever display SDL finds) and the heap
   allocations made while rendering, counted by interposing malloc. */
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/globals.h"
#include "scene/sprite.h"

/* ---- every heap allocation of the process, ours, SDL's and the driver's ---- */

static std::atomic<bool> counting{false};
static std::atomic<long> allocations{0};

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

static void counted() {
  if (counting.load(std::memory_order_relaxed))
    allocations.fetch_add(1, std::memory_order_relaxed);
}
void *malloc(size_t size) {
  counted();
  return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
  counted();
  return __libc_calloc(count, size);
}
void *realloc(void *block, size_t size) {
  counted();
  return __libc_realloc(block, size);
}
void *aligned_alloc(size_t alignment, size_t size) {
  counted();
  return __libc_memalign(alignment, size);
}
void *memalign(size_t alignment, size_t size) {
  counted();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, size_t alignment, size_t size) {
  counted();
  *out = __libc_memalign(alignment, size);
  return *out ? 0 : 12; /* ENOMEM */
}
}

/* ---- the drawing target, made once like the player makes it ---- */

static bool openTarget() {
  if (sdlRenderer)
    return true;
  if (SDL_Init(SDL_INIT_VIDEO) < 0)
    return false;
  sdlWindow = SDL_CreateWindow("Quavermoth bench", 0, 0, 1920, 1080, SDL_WINDOW_SHOWN);
  sdlRenderer = SDL_CreateRenderer(sdlWindow, -1, 0);
  SDL_RendererInfo info;
  if (!sdlRenderer || SDL_GetRendererInfo(sdlRenderer, &info) != 0)
    return false;
  static bool told = false;
  if (!told) { /* the context header is written before the first benchmark */
    benchmark::AddCustomContext("sdl_video_driver", SDL_GetCurrentVideoDriver());
    benchmark::AddCustomContext("sdl_renderer", info.name);
    told = true;
  }
  return true;
}

static void place(Sprite &s, long i, long frame) {
  s.setPosRotScaleAlpha(float((i * 37) % 1920), float((i * 53) % 1080),
                        float((i * 7 + frame) % 360), 1.0f, 0.3f + 0.07f * float(i % 10));
}

/* One frame of N draws of one sprite: clear, N renders, present. Allocations
   are counted only inside the render calls, after a first frame has sized
   SDL's command buffers. */
static void BM_Frame(benchmark::State &state) {
  if (!openTarget()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  Sprite sprite;
  sprite.load(QM_SOURCE_DIR "/demo/images/dot.png");
  if (!sprite.loaded) {
    state.SkipWithError("dot.png did not load");
    return;
  }
  const long n = state.range(0);
  long frame = 0, renders = 0;
  long before = allocations.load();
  for (auto _ : state) {
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
    bool measured = frame > 0;
    for (long i = 0; i < n; i++) {
      place(sprite, i, frame);
      counting.store(measured, std::memory_order_relaxed);
      sprite.render();
      counting.store(false, std::memory_order_relaxed);
    }
    if (measured)
      renders += n;
    SDL_RenderPresent(sdlRenderer);
    frame++;
  }
  long made = allocations.load() - before;
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocs_per_render"] = renders ? double(made) / double(renders) : 0.0;
  state.counters["renders_counted"] = double(renders);
}
BENCHMARK(BM_Frame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/* The render call alone: N calls queued, the queue run outside the timing. */
static void BM_RenderCall(benchmark::State &state) {
  if (!openTarget()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  Sprite sprite;
  sprite.load(QM_SOURCE_DIR "/demo/images/dot.png");
  const long n = state.range(0);
  long frame = 0;
  for (auto _ : state) {
    for (long i = 0; i < n; i++) {
      place(sprite, i, frame);
      sprite.render();
    }
    state.PauseTiming();
    SDL_RenderPresent(sdlRenderer);
    frame++;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RenderCall)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

/* One sprite of a 64 x 64 image, centred, at a scale far beyond the window:
   only what can be seen is drawn, so the frame should cost about what a
   sprite that just covers the window (scale 30: 1920 x 1920) costs. Run it on
   the software renderer (SDL_VIDEODRIVER=dummy), where the whole rectangle
   would otherwise be scaled and turned in memory. */
static const float LARGE_SCALES[] = {30, 10, 100, 1000, 1e9f};

static void BM_LargeSprite(benchmark::State &state) {
  if (!openTarget()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  static std::string path;
  if (path.empty()) { /* a 64 x 64 image of four colours, written once */
    SDL_Surface *image =
        SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++)
        static_cast<uint32_t *>(image->pixels)[y * image->pitch / 4 + x] =
            0xFF000000u | (x < 32 ? 0xFF0000u : 0x00FF00u) | (y < 32 ? 0x0000FFu : 0);
    path = "/tmp/qm_bench_large_sprite.bmp";
    SDL_SaveBMP(image, path.c_str());
    SDL_FreeSurface(image);
  }
  Sprite sprite;
  sprite.load(path);
  if (!sprite.loaded) {
    state.SkipWithError("the 64 x 64 image did not load");
    return;
  }
  float scale = LARGE_SCALES[state.range(0)];
  sprite.setPosRotScaleAlpha(960, 540, float(state.range(1)), scale, 1);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
    sprite.render();
    SDL_RenderPresent(sdlRenderer);
  }
  state.counters["scale"] = scale;
}
BENCHMARK(BM_LargeSprite)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 30}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv) {
  openTarget();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
