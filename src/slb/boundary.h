/* The one edge between C++ exceptions and Lua errors. Every bound function
   runs its C++ work inside guarded(): an exception is caught and turned into
   a Lua error only after every C++ object of that work has been destroyed,
   so neither an exception nor a longjmp ever crosses the other's frames. */
#ifndef QM_SLB_BOUNDARY_H
#define QM_SLB_BOUNDARY_H

#include <lua.hpp>

namespace SLB {

/* A caught exception, kept in plain storage that a longjmp may skip. */
class Failure {
public:
  /* Call inside catch (...): records what the current exception was. */
  void catchCurrent() noexcept;
  /* Raises the recorded failure as a Lua error: std::bad_alloc as Lua's
     memory message, other exceptions with their text. Never returns. */
  int raise(lua_State *L);

private:
  enum Kind { None, NoMemory, Message, Unknown } kind_ = None;
  char text_[512];
};

/* Asked by the kit's allocator (Script::allocator) for every request that
   grows a block: true when a bound function wants it refused, so that Lua
   throws its own memory error. */
bool refuseAllocation(const void *block, size_t typeTag, size_t newSize);

template <class F>
__attribute__((always_inline)) inline int guarded(lua_State *L, F &&body) {
  Failure failure;
  try {
    return body();
  } catch (...) {
    failure.catchCurrent();
  }
  return failure.raise(L);
}

} // namespace SLB

#endif
