/* The text of an error value, read without making a Lua string: safe outside
   a protected call, where a new string could raise a memory error. */
#ifndef QM_SLB_ERROR_TEXT_H
#define QM_SLB_ERROR_TEXT_H

#include <cstddef>
#include <type_traits>

#include <lua.hpp>

namespace SLB {

class ErrorText {
public:
  /* A string gives its bytes, a number the text Lua writes for it; any other
     value gives none, and each caller says what stands in its place. */
  ErrorText(lua_State *L, int idx);
  explicit operator bool() const { return data_ != nullptr; }
  const char *data() const { return data_; }
  size_t size() const { return size_; }

private:
  const char *data_ = nullptr;
  size_t size_ = 0;
  char number_[LUAI_MAXNUMBER2STR];
};

/* Kept across calls that may raise: a longjmp must skip no destructor. */
static_assert(std::is_trivially_destructible<ErrorText>::value, "no destructor");

} // namespace SLB

#endif
