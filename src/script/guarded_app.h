/* A script runner for programs that go on after a script fails: it runs a
   file and calls the script as App does, but every failure comes back with
   the report text that the player's critical error would print. Its script
   can be stopped (slb/interrupt.h): by a budget its owner sets around the
   work, or by a stop request; an image that decodes stops too. */
#ifndef QM_SCRIPT_GUARDED_APP_H
#define QM_SCRIPT_GUARDED_APP_H

#include <cstdint>

#include "slb/lua_call.h"
#include "slb/script.h"

struct GuardedApp : SLB::Script {
  GuardedApp();
  /* Loads and runs path. A standard exception out of the run is reported
     as the player reports it and counts as run. */
  bool run(const char *path, SLB::CallFailure &failure);
  /* The frame's clear, spectrum and script calls (frame_step.h). */
  bool stepFrame(SLB::CallFailure &failure);

  uint32_t lastBeat = 0;   /* beat index of the last onBeat */
  uint32_t lastBeat16 = 0; /* sixteenth index of the last onBeat16 */
};

#endif
