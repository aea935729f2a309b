/* A kit state for unit tests, with toy classes that count their objects. */
#ifndef QM_TESTS_SLB_TEST_UTIL_H
#define QM_TESTS_SLB_TEST_UTIL_H

#include <new>
#include <stdexcept>
#include <string>

#include "slb/SLB.h"

struct Counted {
  static inline int alive = 0;
  int value = 0;
  Counted() { alive++; }
  Counted(const Counted &other) : value(other.value) { alive++; }
  ~Counted() { alive--; }
  int get() { return value; }
  void set(int v) { value = v; }
  float scaled(float by, int times) { return value * by * times; }
  void fail(std::string kind) {
    if (kind == "std")
      throw std::runtime_error("broken " + kind);
    if (kind == "alloc")
      throw std::bad_alloc();
    throw 42;
  }
};

struct Other {
  void noop() {}
};

/* One Script whose print output is collected. */
class TestState : public SLB::Script {
public:
  TestState();
  /* Runs code; "" on success, else the error value as text. */
  std::string run(const std::string &code);
  /* Pushes the value of a Lua expression; "" on success. */
  std::string push(const std::string &expression);
  std::string printed;
  lua_State *L;

private:
  static void collect(SLB::Script *script, const char *text, size_t length);
};

#endif
