/* The runner's calls into the script, shared by every runner: a global
   called with the current renderer, and the beat dispatch. */
#ifndef QM_SCRIPT_CALLBACKS_H
#define QM_SCRIPT_CALLBACKS_H

#include <cstdint>

#include <lua.hpp>

#include "slb/lua_call.h"

/* Calls the global name with the current renderer. A failure is a critical
   error, unless failure is given: then it is told there and the result is
   false. */
bool callScriptGlobal(lua_State *L, const char *name, SLB::CallFailure *failure);

/* onBeat when the beat index differs from lastBeat, then onBeat16 when the
   sixteenth index (read after onBeat returned) differs from lastBeat16; each
   index is recorded once its call has returned. Stops at a failure. */
bool dispatchBeats(lua_State *L, uint32_t &lastBeat, uint32_t &lastBeat16,
                   SLB::CallFailure *failure);

#endif
