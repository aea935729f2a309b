/* Error reports: the message handler of a protected call replaces the error
   value with the report text that an ErrorHandler builds. */
#ifndef QM_SLB_ERROR_HANDLER_H
#define QM_SLB_ERROR_HANDLER_H

#include <string>

#include <lua.hpp>

namespace SLB {

class ErrorHandler {
public:
  virtual ~ErrorHandler() = default;

  /* Pushes a message handler that reports through this object, which must
     outlive the protected call. */
  void push(lua_State *L);

  /* The report for message, built from L's current stack. The text is kept
     until the next report or the handler's end. May throw std::bad_alloc. */
  virtual const std::string &buildReport(lua_State *L, const char *message,
                                         size_t length) = 0;

private:
  static int messageHandler(lua_State *L);
};

class DefaultErrorHandler : public ErrorHandler {
public:
  /* Tracebacks keep the first and last levels of a deep stack, as Lua's own
     traceback does, so that a stack overflow reports in bounded time. */
  static const int FIRST_LEVELS = 12;
  static const int LAST_LEVELS = 10;

  const std::string &buildReport(lua_State *L, const char *message,
                                 size_t length) override;

private:
  void writeLevel(int level);
  lua_State *state_ = nullptr;
  lua_Debug debug_;
  std::string text_;
};

/* Number of active levels on L's stack, found in O(depth log depth). */
int countLevels(lua_State *L);

} // namespace SLB

#endif
