/* Stopping script code that does not return: a time budget for the work
   that runs now, and a stop that a signal handler may ask for.

   A state set up with watchState() looks every CHECK_INTERVAL instructions
   of its Lua code (a count hook, which the coroutines it makes inherit).
   Once the budget is spent or a stop was asked, it raises an error at the
   next instruction of every function it runs, so no pcall of the script can
   carry on: the error reaches the native caller's protected call, whose
   report shows the message and the script's traceback.

   What the hook cannot see has checks of its own: loadScriptFileWithin()
   between the blocks it reads, and native work that asks timeIsUp() (an
   image that decodes). Finalisers run with hooks off: one that never
   returns is not stopped.

   All of it belongs to the thread that runs the scripts, but requestStop(),
   which any thread or signal handler may call. */
#ifndef QM_SLB_INTERRUPT_H
#define QM_SLB_INTERRUPT_H

#include <cstdint>

#include <lua.hpp>

namespace SLB {

/* Instructions between two looks at the clock. */
const int CHECK_INTERVAL = 1000;
/* The error of a script stopped by requestStop(). */
extern const char *const STOP_MESSAGE;

/* Async-signal-safe. Every watched script stops at its next check, now and
   from then on: for a program on its way out. */
void requestStop();
bool stopRequested();

/* A budget of budgetMs for the script work from now to the budget's end;
   past it the work gets the error message, which must outlive the budget.
   An inner budget stands for the outer one until it ends. */
class Budget {
public:
  Budget(uint32_t budgetMs, const char *message);
  ~Budget();
  Budget(const Budget &) = delete;
  Budget &operator=(const Budget &) = delete;

private:
  bool outerArmed_;
  int64_t outerDeadlineNs_;
  const char *outerMessage_;
};

/* True when script work is to stop now: a stop was asked, or the running
   budget is spent. */
bool timeIsUp();
/* The error for it: STOP_MESSAGE or the budget's message. */
const char *timeIsUpMessage();

/* Sets the check on L, the main thread of a state, before its script runs. */
void watchState(lua_State *L);

} // namespace SLB

#endif
