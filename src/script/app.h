/* The script runner: owns the Lua state, runs skript.lua once, and calls the
   script's onFrame, onBeat and onBeat16 with the current renderer. */
#ifndef QM_SCRIPT_APP_H
#define QM_SCRIPT_APP_H

#include <cstdint>

#include "slb/script.h"

struct App : SLB::Script {
  App();
  void callOnFrame();
  void checkBeats();
  /* The frame's clear, spectrum and script calls (frame_step.h), as the
     player makes them with the two calls above; a failure is a critical
     error. */
  void stepFrame();

  uint32_t lastBeat;   /* beat index of the last onBeat */
  uint32_t lastBeat16; /* sixteenth index of the last onBeat16 */
};

#endif
