/* The cost of a bound method call against an unchecked hand-written
   lua_CFunction, both called from the same Lua loop, and the cost of one
   callback round (lookup, reference, not-owned value, report builder,
   protected call). */
#include <benchmark/benchmark.h>

#include <ctime>

#include <lua.hpp>

#include "slb/SLB.h"

namespace {

/* A stand-in for Sprite: five floats in, nothing out. */
struct Toy {
  float x = 0, y = 0, rot = 0, scale = 0, alpha = 0;
  void setPosRotScaleAlpha(float nx, float ny, float nr, float ns, float na) {
    x = nx;
    y = ny;
    rot = nr;
    scale = ns;
    alpha = na;
  }
  void ping() {}
  float fft[256] = {};
  float getFFT(int index) { return fft[index & 255]; }
};

/* No checks at all: the floor that the bound call is measured against. */
int uncheckedSet(lua_State *L) {
  Toy *toy = *static_cast<Toy **>(lua_touserdata(L, 1));
  toy->setPosRotScaleAlpha(
      static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)),
      static_cast<float>(lua_tonumber(L, 4)), static_cast<float>(lua_tonumber(L, 5)),
      static_cast<float>(lua_tonumber(L, 6)));
  return 0;
}

const int CALLS_PER_RUN = 10000;

const char *const SETUP = R"(
  toy = SLB.bench.Toy()
  local raw = rawToy
  local n = ...
  function loopUnchecked()
    for i = 1, n do raw:set(1.5, 2.5, 3.5, 4.5, 0.5) end
  end
  function loopBound()
    local s = toy
    for i = 1, n do s:setPosRotScaleAlpha(1.5, 2.5, 3.5, 4.5, 0.5) end
  end
  function loopByPointer()
    local s = toy
    for i = 1, n do s:setByPointer(1.5, 2.5, 3.5, 4.5, 0.5) end
  end
  function loopGetFFT()
    local s = toy
    for i = 1, n do s:getFFT(7) end
  end
  function loopEmpty()
    for i = 1, n do end
  end
  function onCall(t) end
)";

struct Bench : SLB::Script {
  Bench() {
    static bool registered = false;
    if (!registered) {
      SLB::Class<Toy>("bench::Toy")
          .constructor()
          .set<&Toy::setPosRotScaleAlpha>("setPosRotScaleAlpha")
          .set("setByPointer", &Toy::setPosRotScaleAlpha)
          .set<&Toy::ping>("ping")
          .set<&Toy::getFFT>("getFFT");
      registered = true;
    }
    lua_State *L = getState();
    /* The unchecked object: a userdata holding a Toy*, methods in a table. */
    *static_cast<Toy **>(lua_newuserdata(L, sizeof(Toy *))) = &rawToy;
    lua_createtable(L, 0, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, uncheckedSet);
    lua_setfield(L, -2, "set");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawToy");
    luaL_loadstring(L, SETUP);
    lua_pushinteger(L, CALLS_PER_RUN);
    lua_call(L, 1, 0);
  }
  Toy rawToy;
};

Bench &bench() {
  static Bench *b = new Bench(); /* lives for the process, like the player's */
  return *b;
}

void runLoop(benchmark::State &state, const char *loop) {
  lua_State *L = bench().getState();
  for (auto _ : state) {
    lua_getglobal(L, loop);
    lua_call(L, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * CALLS_PER_RUN);
}

void BM_LoopEmpty(benchmark::State &state) { runLoop(state, "loopEmpty"); }
void BM_CallUnchecked(benchmark::State &state) { runLoop(state, "loopUnchecked"); }
void BM_CallBound(benchmark::State &state) { runLoop(state, "loopBound"); }
void BM_CallBoundByPointer(benchmark::State &state) { runLoop(state, "loopByPointer"); }
/* An int parameter and a float result, as Renderer::getFFT has. */
void BM_CallBoundIntToFloat(benchmark::State &state) { runLoop(state, "loopGetFFT"); }

double threadCpuNs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

/* Interleaved in one benchmark so that both sides see the same machine
   state; reports the ratio bound / unchecked in thread CPU time, which
   other processes on a loaded machine do not inflate. */
void ratioToUnchecked(benchmark::State &state, const char *boundLoop) {
  lua_State *L = bench().getState();
  double unchecked = 0, bound = 0;
  for (auto _ : state) {
    for (int side = 0; side < 2; side++) {
      double start = threadCpuNs();
      lua_getglobal(L, side == 0 ? "loopUnchecked" : boundLoop);
      lua_call(L, 0, 0);
      (side == 0 ? unchecked : bound) += threadCpuNs() - start;
    }
  }
  state.counters["unchecked_ns"] = unchecked / (state.iterations() * CALLS_PER_RUN);
  state.counters["bound_ns"] = bound / (state.iterations() * CALLS_PER_RUN);
  state.counters["ratio"] = bound / unchecked;
}

void BM_RatioBoundToUnchecked(benchmark::State &state) {
  ratioToUnchecked(state, "loopBound");
}
void BM_RatioByPointerToUnchecked(benchmark::State &state) {
  ratioToUnchecked(state, "loopByPointer");
}

/* One callback round as the runner makes it, with a Toy handed over. */
void BM_CallbackRound(benchmark::State &state) {
  lua_State *L = bench().getState();
  Toy toy;
  for (auto _ : state) {
    SLB::LuaCall<void(Toy *)> call(L, "onCall");
    call(&toy);
  }
  state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_LoopEmpty);
BENCHMARK(BM_CallUnchecked);
BENCHMARK(BM_CallBound);
BENCHMARK(BM_CallBoundByPointer);
BENCHMARK(BM_CallBoundIntToFloat);
BENCHMARK(BM_RatioBoundToUnchecked)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RatioByPointerToUnchecked)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CallbackRound);

BENCHMARK_MAIN();
