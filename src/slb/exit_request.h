/* os.exit as a request. Lua's own os.exit ends the process in the middle of
   a script call, or closes the state under the running call, so the
   program's shutdown never runs. This one records the status and stops the
   script; the owner of the state then shuts down the normal way. */
#ifndef QM_SLB_EXIT_REQUEST_H
#define QM_SLB_EXIT_REQUEST_H

#include <lua.hpp>

namespace SLB {

struct ExitRequest {
  bool requested = false;
  int status = 0; /* the exit status asked for, 0..255 */
};

/* Replaces os.exit on L, if the os library is open, with one that records
   its status in request and raises an error. From then on every Lua
   function raises again at its next instruction, so no pcall of the script
   can carry on. request must outlive the state. */
void installExit(lua_State *L, ExitRequest *request);

/* True once the script of L has called os.exit. Raises nothing. */
bool hasExitRequest(lua_State *L);

} // namespace SLB

#endif
