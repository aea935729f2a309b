#include "script/app.h"

#include <exception>
#include <iostream>

#include "script/callbacks.h"
#include "script/frame_step.h"

App::App() : lastBeat(0), lastBeat16(0) {
  /* A standard exception out of the run (no memory for the error text, say)
     is reported, and start-up goes on. */
  try {
    doFile("skript.lua");
  } catch (const std::exception &e) {
    std::cout << "ERROR:" << e.what();
  }
}

void App::callOnFrame() { callScriptGlobal(getState(), "onFrame", nullptr); }

void App::checkBeats() { dispatchBeats(getState(), lastBeat, lastBeat16, nullptr); }

void App::stepFrame() { ::stepFrame(getState(), lastBeat, lastBeat16, nullptr); }
