/* The part of a frame every program with the show makes alike, between
   taking its events and presenting: the target cleared to black, then,
   while a renderer is current, this frame's spectrum read into it and the
   script's onFrame, onBeat and onBeat16 called. Each program keeps its own
   clock, its own answer to a failure and its own os.exit check. */
#ifndef QM_SCRIPT_FRAME_STEP_H
#define QM_SCRIPT_FRAME_STEP_H

#include <cstdint>

#include <lua.hpp>

#include "slb/lua_call.h"

/* The whole drawing target opaque black; the colour is set anew each time. */
void clearFrame();

/* clearFrame, then the spectrum and the script calls while a renderer is
   current. Failures go as in callbacks.h: critical without failure, else
   told there with the result false and the rest of the frame's calls
   skipped. */
bool stepFrame(lua_State *L, uint32_t &lastBeat, uint32_t &lastBeat16,
               SLB::CallFailure *failure);

#endif
