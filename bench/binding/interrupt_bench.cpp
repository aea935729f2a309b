/* What a stoppable script costs: the same Lua work in a plain state and in
   one with the clock check (a count hook every 1000 instructions), taken in
   turns, in thread CPU time so that a loaded machine does not tilt it; and
   one callback round under a budget. */
#include <benchmark/benchmark.h>

#include <ctime>

#include <lua.hpp>

#include "slb/SLB.h"
#include "slb/interrupt.h"

namespace {

const char *const WORK = R"(
  function work()
    local t, s = {}, 0
    for i = 1, 20000 do
      t[i % 64 + 1] = i * 0.5
      s = s + math.sin(t[(i * 7) % 64 + 1] or 0)
    end
    return s
  end
  function onCall(x) end
)";

struct Runner : SLB::Script {
  explicit Runner(bool interruptible) {
    if (interruptible)
      makeInterruptible();
    lua_State *L = getState();
    luaL_dostring(L, WORK);
  }
};

double threadCpuNs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

void BM_RatioWatchedToPlain(benchmark::State &state) {
  Runner plain(false), watched(true);
  double ns[2] = {0, 0};
  for (auto _ : state) {
    for (int side = 0; side < 2; side++) {
      lua_State *L = (side == 0 ? plain : watched).getState();
      double start = threadCpuNs();
      lua_getglobal(L, "work");
      lua_call(L, 0, 1);
      lua_pop(L, 1);
      ns[side] += threadCpuNs() - start;
    }
  }
  state.counters["plain_ms"] = ns[0] / state.iterations() / 1e6;
  state.counters["watched_ms"] = ns[1] / state.iterations() / 1e6;
  state.counters["ratio"] = ns[1] / ns[0];
}

/* One callback round as the studio makes it, its budget included. */
void BM_CallbackRoundUnderABudget(benchmark::State &state) {
  Runner watched(true);
  lua_State *L = watched.getState();
  for (auto _ : state) {
    SLB::Budget budget(2000, "too long");
    SLB::LuaCall<void(int *)> call(L, "onCall");
    call(nullptr);
  }
  state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_RatioWatchedToPlain)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CallbackRoundUnderABudget);

BENCHMARK_MAIN();
