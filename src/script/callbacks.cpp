#include "script/callbacks.h"

#include "common/music_clock.h"
#include "scene/renderer.h"

/* Looked up afresh every time, so a replaced callback is used at once; the
   renderer passed is the one current at this very call. */
bool callScriptGlobal(lua_State *L, const char *name, SLB::CallFailure *failure) {
  SLB::LuaCall<void(Renderer *)> call(L, name, failure);
  return call(currentRenderer);
}

bool dispatchBeats(lua_State *L, uint32_t &lastBeat, uint32_t &lastBeat16,
                   SLB::CallFailure *failure) {
  uint32_t beat = musicBeat();
  if (beat != lastBeat) {
    if (!callScriptGlobal(L, "onBeat", failure))
      return false;
    lastBeat = beat;
  }
  uint32_t sixteenth = beat16();
  if (sixteenth != lastBeat16) {
    if (!callScriptGlobal(L, "onBeat16", failure))
      return false;
    lastBeat16 = sixteenth;
  }
  return true;
}
