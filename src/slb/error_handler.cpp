/*
 * Turns an error value into the report text a protected call gets back. push installs
 * messageHandler as a closure carrying this handler; messageHandler reads the value's text and
 * asks the handler's buildReport for the report. DefaultErrorHandler writes the message and a
 * traceback, using countLevels to know the depth and skipping middle levels of a deep stack.
 */
#include "slb/error_handler.h"

#include <cstdio>

#include "slb/error_text.h"

namespace SLB {

void ErrorHandler::push(lua_State *L) {
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, messageHandler, 1);
}

int ErrorHandler::messageHandler(lua_State *L) {
  ErrorHandler *handler =
      static_cast<ErrorHandler *>(lua_touserdata(L, lua_upvalueindex(1)));
  ErrorText text(L, 1);
  char other[64];
  const char *message = text.data();
  size_t length = text.size();
  if (!text) { /* Lua's own wording: the report still says what was raised */
    int n = std::snprintf(other, sizeof other, "(error object is a %s value)",
                          luaL_typename(L, 1));
    message = other;
    length = static_cast<size_t>(n);
  }
  const std::string *report = nullptr;
  // buildReport may throw std::bad_alloc; it is caught here so no exception leaves this Lua C
  // function.
  try {
    report = &handler->buildReport(L, message, length);
  } catch (...) {
    /* No memory for a report: the message alone will do. */
  }
  if (report)
    lua_pushlstring(L, report->data(), report->size());
  else
    lua_pushlstring(L, message, length);
  return 1;
}

int countLevels(lua_State *L) {
  lua_Debug ar;
  // Doubling finds a level that does not exist, then bisection narrows it: with levels 0..4,
  // doubling reaches known 4, bound 8; middles 6 and 5 fail, giving 5.
  int known = 0, bound = 1; /* level `known` exists (level 0 always does) */
  while (lua_getstack(L, bound, &ar)) {
    known = bound;
    bound *= 2;
  }
  while (bound - known > 1) { /* known exists, bound does not */
    int middle = known + (bound - known) / 2;
    if (lua_getstack(L, middle, &ar))
      known = middle;
    else
      bound = middle;
  }
  // An empty stack has no level 0 and counts as 0.
  return lua_getstack(L, 0, &ar) ? known + 1 : 0;
}

const std::string &DefaultErrorHandler::buildReport(lua_State *L, const char *message,
                                                    size_t length) {
  state_ = L;
  text_.clear();
  text_ += "SLB Exception: \n"
           "-------------------------------------------------------\n"
           "Lua Error:\n"
           "\t";
  text_.append(message, length);
  text_ += "\nTraceback:\n";
  int levels = countLevels(L);
  for (int level = 0; level < levels; level++) {
    // With 30 levels, at level 12 it writes "..." and jumps to 20, so levels 20..29 follow.
    if (level == FIRST_LEVELS && levels > FIRST_LEVELS + LAST_LEVELS) {
      text_ += "\t...\n";
      level = levels - LAST_LEVELS;
    }
    if (lua_getstack(L, level, &debug_) && lua_getinfo(L, "Slnu", &debug_))
      writeLevel(level);
  }
  state_ = nullptr;
  return text_;
}

void DefaultErrorHandler::writeLevel(int level) {
  char number[32];
  std::snprintf(number, sizeof number, "%d", level);
  text_ += "\t [ ";
  text_ += number;
  text_ += " (";
  text_ += debug_.what;
  text_ += ") ] ";
  // Only levels with a known current line get a source position.
  if (debug_.currentline > 0) {
    std::snprintf(number, sizeof number, ":%d", debug_.currentline);
    text_ += debug_.short_src;
    text_ += number;
  }
  if (debug_.name) {
    text_ += " @ ";
    text_ += debug_.name;
    if (debug_.namewhat && *debug_.namewhat) {
      text_ += "(";
      text_ += debug_.namewhat;
      text_ += ")";
    }
  }
  text_ += "\n";
}

} // namespace SLB
