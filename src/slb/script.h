/* The holder of one Lua state: made on first use with the standard
   libraries, the kit's SLB table and a print that writes through a sink. */
#ifndef QM_SLB_SCRIPT_H
#define QM_SLB_SCRIPT_H

#include <cstddef>
#include <string>

#include <lua.hpp>

#include "slb/error_handler.h"
#include "slb/exit_request.h"

namespace SLB {

class Script {
public:
  /* Writes exactly length bytes of text; must not throw. */
  using PrintCallback = void (*)(Script *script, const char *text, size_t length);

  explicit Script(bool loadDefaultLibs = true);
  virtual ~Script();
  Script(const Script &) = delete;
  Script &operator=(const Script &) = delete;

  lua_State *getState();
  /* Loads a file of source text from a regular file (no precompiled chunk)
     and runs it; on failure getLastError() tells why. */
  bool safeDoFile(const char *path);
  /* The same, but a failure is a critical error. */
  void doFile(const char *path);
  const std::string &getLastError() const { return lastError_; }
  /* Before the state is made: its script code can be stopped (interrupt.h).
     The state gets the check, and files load under it a block at a time. */
  void makeInterruptible() { interruptible_ = true; }
  /* Bytes of the file that the last load read; counted for interruptible
     scripts only. */
  size_t loadedBytes() const { return loadedBytes_; }
  void setPrintCallback(PrintCallback callback) { print_ = callback; }

  /* Closes the state now, if there is one: every object of the script is
     destroyed. The state is not to be used again. */
  void closeState();
  /* Set once the script has called os.exit; the status it asked for. Its
     finalisers can still ask while the state closes. */
  bool exitRequested() const { return exit_.requested; }
  int exitStatus() const { return exit_.status; }

protected:
  virtual void onNewState(lua_State *) {}
  virtual void onCloseState(lua_State *) {}

  /* realloc/free: a failed request yields null and leaves the block as it
     was, so Lua raises its memory error. */
  static void *allocator(void *userData, void *block, size_t oldSize, size_t newSize);
  static void writeToStdout(Script *script, const char *text, size_t length);

private:
  static int setUp(lua_State *L);
  static int prepareLoad(lua_State *L);
  static int print(lua_State *L);
  void setLastError(lua_State *L, int idx);

  lua_State *state_ = nullptr;
  PrintCallback print_;
  std::string lastError_;
  DefaultErrorHandler loadHandler_; /* reports on the run of the main chunk */
  bool loadDefaultLibs_;
  bool interruptible_ = false;
  size_t loadedBytes_ = 0;
  ExitRequest exit_;
};

} // namespace SLB

#endif
