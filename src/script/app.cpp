#include "script/app.h"

#include <exception>
#include <iostream>

#include "common/music_clock.h"
#include "scene/renderer.h"
#include "slb/lua_call.h"

App::App() : lastBeat(0), lastBeat16(0) {
  /* A standard exception out of the run (no memory for the error text, say)
     is reported, and start-up goes on. */
  try {
    doFile("skript.lua");
  } catch (const std::exception &e) {
    std::cout << "ERROR:" << e.what();
  }
}

/* Looked up afresh every time, so a replaced callback is used at once; the
   renderer passed is the one current at this very call. */
static void callGlobal(lua_State *L, const char *name) {
  SLB::LuaCall<void(Renderer *)> call(L, name);
  call(currentRenderer);
}

void App::callOnFrame() { callGlobal(getState(), "onFrame"); }

void App::checkBeats() {
  uint32_t beat = musicBeat();
  if (beat != lastBeat) {
    callGlobal(getState(), "onBeat");
    lastBeat = beat;
  }
  uint32_t sixteenth = beat16(); /* read after onBeat has returned */
  if (sixteenth != lastBeat16) {
    callGlobal(getState(), "onBeat16");
    lastBeat16 = sixteenth;
  }
}
