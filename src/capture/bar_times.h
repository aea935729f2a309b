/* --from and --to given as bar positions, in milliseconds once the show's
   top level has run: counted in the tempo it left in its global tempo, else
   in the player's. */
#ifndef QM_CAPTURE_BAR_TIMES_H
#define QM_CAPTURE_BAR_TIMES_H

#include <string>

#include <lua.hpp>

#include "capture/capture_args.h"

/* Each bar position is said on standard error with its time and the tempo
   it counted in; false with the message in error. */
bool resolveBarTimes(lua_State *L, CaptureArgs &args, std::string &error);

#endif
