/* The binding kit under arbitrary use. A small interpreter reads the input
   as a list of steps over a pool of Lua values (numbers at the edges of every
   conversion, strings, tables, functions, the kit's namespaces and class
   objects, owned and not-owned instance values): call any bound method, any
   SLB function or any metamethod with any values as object and arguments,
   drop values, collect garbage, make an allocation fail, or call the script
   back the way the runner does, with more steps inside the callback. Every
   value is reachable by every call; nothing may crash, leak or read freed
   memory, and closing the state must leave no Renderer current. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>
#include <sanitizer/common_interface_defs.h>

#include "fuzz_util.h"
#include "scene/renderer.h"
#include "script/register_classes.h"
#include "slb/SLB.h"

namespace {

const int POOL_SLOTS = 64;
const int MAX_ARGS = 6;
const int STEPS_IN_CALLBACK = 8;

const char *const SET_UP = R"(
  local R, S = SLB.demo.Renderer, SLB.demo.Sprite
  local loaded = S()
  loaded:load(IMAGE)
  fns = {
    R.log, R.time, R.beat, R.getFFT,
    S.setVisible, S.setPosRotScaleAlpha, S.load, S.unload, S.render,
    R, S, SLB.type, SLB.copy, SLB.using, SLB.rawptr, SLB.isA, SLB.allTypes,
    tostring, print,
    function(a, b) return a == b end,
    function(a, b) return rawequal(a, b) end,
    function(a, b) return a[b] end,
    -- a script that removes the finaliser from the shared metatable leaks by
    -- its own hand; everything else may be assigned
    function(a, b, c) if b ~= "__gc" then a[b] = c end end,
    function(a, ...) return a(...) end,
    function(a, b, ...) return a[b](a, ...) end,
    function(k) return SLB[k] end,
    function(k) return SLB.demo[k] end,
    function(a) return getmetatable(a) end,
    function(a) setmetatable({}, {__gc = function() pcall(S.render, a) pcall(R.getFFT, a, 1) end}) end,
    function(a) return coroutine.wrap(function(x) return S.render(x), SLB.copy(x) end)(a) end,
    function() collectgarbage() end,
    function() return Renderer and Renderer(), Sprite and Sprite() end,
  }
  pool = {
    true, false, 0, -0.0, 1, -1, 2.5, 3.5, -0.5, 255, 256, -2^31, 2^31, 2^32, 2^53,
    1e300, 1/0, -1/0, 0/0, 1e-50,
    "", "3", " 0x10 ", "1e400", "a\0b", "nothing.png", IMAGE, "demo::Renderer", "demo::Sprite",
    "demo", "Renderer", "Sprite", "::", "demo::", "log", "render", "getFFT", "__gc", "__eq",
    "__index", "__call",
    {}, print, coroutine.create(print), io.stdout, SLB, SLB.demo, R, S,
    R(), S(), loaded, SLB.copy(loaded),
  }
  function onFrame(r)
    pool[64] = r -- the handed-over value, for the steps inside the call
    steps()
  end
)";

struct Input {
  const uint8_t *data;
  size_t size;
  size_t at;
  int depth; /* 1 inside a callback */
  uint8_t next() { return at < size ? data[at++] : 0; }
  bool done() const { return at >= size; }
};

/* Fails the countdown-th new object from the moment it is armed. Only
   objects (a new block whose oldSize is a type tag): Lua 5.2 drops a
   finaliser outright when the call frame or stack for it cannot be had, and
   that loss is Lua's, not the kit's. Nor may a shrinking request fail. */
struct FailingAllocator {
  lua_Alloc real;
  void *realData;
  long countdown; /* 0: disarmed */
};

void *failingAlloc(void *ud, void *block, size_t oldSize, size_t newSize) {
  FailingAllocator *a = static_cast<FailingAllocator *>(ud);
  bool newObject = block == nullptr && oldSize != 0 && newSize > 0;
  if (newObject && a->countdown > 0 && --a->countdown == 0) {
    if (std::getenv("QM_FUZZ_TRACE")) /* where it failed, to triage a finding */
      __sanitizer_print_stack_trace();
    return nullptr;
  }
  return a->real(a->realData, block, oldSize, newSize);
}

FailingAllocator *allocatorOf(lua_State *L) {
  void *ud = nullptr;
  lua_getallocf(L, &ud);
  return static_cast<FailingAllocator *>(ud);
}

Input *inputOf(lua_State *L) {
  return static_cast<Input *>(lua_touserdata(L, lua_upvalueindex(1)));
}

void pushSlot(lua_State *L, int slot) {
  lua_getglobal(L, "pool");
  lua_rawgeti(L, -1, slot);
  lua_remove(L, -2);
}

/* Pops the top value into a pool slot. */
void storeSlot(lua_State *L, int slot) {
  lua_getglobal(L, "pool");
  lua_insert(L, -2);
  lua_rawseti(L, -2, slot);
  lua_pop(L, 1);
}

int slotOf(Input *in) { return in->next() % POOL_SLOTS + 1; }

/* The function and arguments about to be called, to triage a finding. */
void traceCall(lua_State *L, int which, int n) {
  std::fprintf(stderr, "call fns[%d]", which);
  for (int i = -n; i < 0; i++) {
    int t = lua_type(L, i);
    if (t == LUA_TNUMBER)
      std::fprintf(stderr, " %.17g", lua_tonumber(L, i));
    else if (t == LUA_TSTRING)
      std::fprintf(stderr, " \"%s\"", lua_tostring(L, i));
    else
      std::fprintf(stderr, " %s:%p", lua_typename(L, t), lua_topointer(L, i));
  }
  std::fprintf(stderr, "\n");
}

/* One step, run in protected mode: its errors are the script's own. Holds
   no C++ object, so Lua may raise anywhere in it. */
int step(lua_State *L) {
  Input *in = inputOf(L);
  switch (in->next() % 12) {
  default: { /* call: function, count, arguments; keep two results */
    lua_getglobal(L, "fns");
    int count = static_cast<int>(lua_rawlen(L, -1));
    int which = in->next() % count + 1;
    lua_rawgeti(L, -1, which);
    lua_remove(L, -2);
    int n = in->next() % (MAX_ARGS + 1);
    for (int i = 0; i < n; i++)
      pushSlot(L, slotOf(in));
    if (std::getenv("QM_FUZZ_TRACE"))
      traceCall(L, which, n);
    lua_call(L, n, 2);
    int second = slotOf(in), first = slotOf(in);
    storeSlot(L, second);
    storeSlot(L, first);
    return 0;
  }
  case 6: /* copy a value to another slot */
    pushSlot(L, slotOf(in));
    storeSlot(L, slotOf(in));
    return 0;
  case 7: /* drop a value */
    lua_pushnil(L);
    storeSlot(L, slotOf(in));
    return 0;
  case 8:
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
  case 9:
    lua_gc(L, LUA_GCSTEP, in->next());
    return 0;
  case 10: /* one of the next few hundred allocations fails */
    if (!std::getenv("QM_FUZZ_NO_OOM"))
      allocatorOf(L)->countdown = 1 + in->next() + 256 * (in->next() % 2);
    return 0;
  }
}

void runStep(lua_State *L, Input *in) {
  lua_pushlightuserdata(L, in);
  lua_pushcclosure(L, step, 1);
  lua_pcall(L, 0, 0, 0);
}

/* The script's onFrame calls this: more steps while the kit holds the
   renderer that it handed over. */
int stepsInCallback(lua_State *L) {
  Input *in = inputOf(L);
  for (int i = 0; i < STEPS_IN_CALLBACK && !in->done(); i++)
    runStep(L, in);
  /* Whatever follows in the runner must not fail for memory. */
  allocatorOf(L)->countdown = 0;
  return 0;
}

bool setUpProcess() {
  fuzz::silenceStdout();
  fuzz::openDrawingTarget(320, 200);
  registerClasses();
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = setUpProcess();
  (void)ready;
  Input in{data, size, 0, 0};
  FailingAllocator failing{nullptr, nullptr, 0};
  {
    SLB::Script script;
    lua_State *L = script.getState();
    lua_pushstring(L, QM_FUZZ_IMAGE);
    lua_setglobal(L, "IMAGE");
    lua_pushlightuserdata(L, &in);
    lua_pushcclosure(L, stepsInCallback, 1);
    lua_setglobal(L, "steps");
    FUZZ_CHECK(luaL_loadstring(L, SET_UP) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK);
    failing.real = lua_getallocf(L, &failing.realData);
    lua_setallocf(L, failingAlloc, &failing);

    while (!in.done()) {
      if (in.next() % 16 != 0) {
        runStep(L, &in);
        continue;
      }
      /* As the runner calls onFrame: with the current renderer, or nil. */
      failing.countdown = 0;
      SLB::LuaCall<void(Renderer *)> call(L, "onFrame");
      call(currentRenderer);
    }
    failing.countdown = 0;
  } /* closing the state destroys every object the steps made */
  FUZZ_CHECK(currentRenderer == nullptr);
  return 0;
}
