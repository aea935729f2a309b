#include "slb/interrupt.h"

#include <time.h>

#include <atomic>

namespace SLB {

const char *const STOP_MESSAGE = "interrupted";

namespace {

/* Lock-free, so a signal handler may set it. */
std::atomic<bool> stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from signal handlers");

/* The running budget: the scripts' thread alone reads and writes it. */
bool armed = false;
int64_t deadlineNs = 0;
const char *budgetMessage = "";

int64_t nowNs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void check(lua_State *L, lua_Debug *);

/* Only a thread with our check: os.exit's hook, once set, stays. */
void setPace(lua_State *T, int count) {
  if (lua_gethook(T) == check && lua_gethookcount(T) != count)
    lua_sethook(T, check, LUA_MASKCOUNT, count);
}

/* No C++ object lives in this frame: the error may leave it. */
void check(lua_State *L, lua_Debug *) {
  if (!timeIsUp()) {
    setPace(L, CHECK_INTERVAL); /* the last stop is over */
    return;
  }
  /* Again at the next instruction, here and on the main thread, where a
     pcall that caught the error or a finished coroutine hands control. */
  setPace(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State *main = lua_tothread(L, -1);
  lua_pop(L, 1);
  if (main)
    setPace(main, 1);
  lua_pushstring(L, timeIsUpMessage());
  lua_error(L);
}

} // namespace

void requestStop() { stopAsked.store(true); }

bool stopRequested() { return stopAsked.load(); }

Budget::Budget(uint32_t budgetMs, const char *message)
    : outerArmed_(armed), outerDeadlineNs_(deadlineNs), outerMessage_(budgetMessage) {
  armed = true;
  deadlineNs = nowNs() + static_cast<int64_t>(budgetMs) * 1000000;
  budgetMessage = message;
}

Budget::~Budget() {
  armed = outerArmed_;
  deadlineNs = outerDeadlineNs_;
  budgetMessage = outerMessage_;
}

bool timeIsUp() { return stopRequested() || (armed && nowNs() >= deadlineNs); }

const char *timeIsUpMessage() { return stopRequested() ? STOP_MESSAGE : budgetMessage; }

void watchState(lua_State *L) { lua_sethook(L, check, LUA_MASKCOUNT, CHECK_INTERVAL); }

} // namespace SLB
