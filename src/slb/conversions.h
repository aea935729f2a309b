/* How script values become method arguments, and results become script
   values. Every conversion is defined for every input: no out-of-range
   float or integer conversion is ever performed. */
#ifndef QM_SLB_CONVERSIONS_H
#define QM_SLB_CONVERSIONS_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

#include <lua.hpp>

namespace SLB {

/* Nearest float, as IEEE narrowing would give, without ever converting a
   double that lies outside the float range. */
float narrowOutOfRange(double d);

inline float narrowToFloat(double d) {
  if (__builtin_expect(std::fabs(d) <= FLT_MAX, 1))
    return static_cast<float>(d);
  return narrowOutOfRange(d);
}

/* NaN, infinities and finite values beyond FLT_MAX. */
inline float narrowOutOfRange(double d) {
  if (std::isnan(d))
    return std::numeric_limits<float>::quiet_NaN();
  /* Halfway between FLT_MAX and 2^128: from there on the nearest is inf. */
  const double halfway = 0x1.ffffffp127;
  float big = std::fabs(d) >= halfway ? std::numeric_limits<float>::infinity() : FLT_MAX;
  return d < 0 ? -big : big;
}

/* Round half to even, then saturate to I's range; NaN gives 0. */
template <class I> I roundToInteger(double d) {
  static_assert(std::is_integral<I>::value, "integer type");
  if (std::isnan(d))
    return 0;
  double r = std::nearbyint(d); /* ties to even in the default rounding mode */
  const double limit = std::ldexp(1.0, std::numeric_limits<I>::digits);
  if (r >= limit)
    return std::numeric_limits<I>::max();
  if (std::is_signed<I>::value ? r < -limit : r < 0)
    return std::numeric_limits<I>::min();
  return static_cast<I>(r);
}

/* A number's text as Lua writes it, formatted here so that no Lua string is
   made (that could raise while C++ arguments are alive). */
inline std::string numberText(lua_Number n) {
  char buffer[LUAI_MAXNUMBER2STR];
  int len = std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, n);
  return std::string(buffer, static_cast<size_t>(len));
}

/* Arg<T>::get(L, idx): the argument at idx converted to parameter type T. */
template <class T, class Enable = void> struct Arg {
  static_assert(sizeof(T) == 0, "unsupported parameter type for a bound method");
};

template <class T> struct Arg<T, std::enable_if_t<std::is_floating_point<T>::value>> {
  static T get(lua_State *L, int idx) {
    lua_Number n = lua_tonumberx(L, idx, nullptr); /* 0 when not convertible */
    if constexpr (std::is_same<T, float>::value)
      return narrowToFloat(n);
    else
      return static_cast<T>(n);
  }
};

template <class T>
struct Arg<
    T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value>> {
  static T get(lua_State *L, int idx) {
    return roundToInteger<T>(lua_tonumberx(L, idx, nullptr));
  }
};

template <> struct Arg<bool> {
  static bool get(lua_State *L, int idx) { return lua_toboolean(L, idx) != 0; }
};

template <> struct Arg<std::string> {
  static std::string get(lua_State *L, int idx) {
    size_t len;
    switch (lua_type(L, idx)) {
    case LUA_TSTRING: {
      const char *s = lua_tolstring(L, idx, &len); /* a string: no conversion */
      return std::string(s, len);
    }
    case LUA_TNUMBER:
      return numberText(lua_tonumberx(L, idx, nullptr));
    default:
      return std::string();
    }
  }
};

/* Result<T>::push(L, v): pushes v; none of these allocate or raise. */
template <class T, class Enable = void> struct Result {
  static_assert(sizeof(T) == 0, "unsupported result type for a bound method");
};

template <class T>
struct Result<
    T, std::enable_if_t<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value>> {
  static void push(lua_State *L, T v) {
    if constexpr (std::is_same<T, uint32_t>::value) {
      /* The value read as a signed 32-bit integer. */
      int64_t asSigned = v <= INT32_MAX ? int64_t(v) : int64_t(v) - (int64_t(1) << 32);
      lua_pushnumber(L, static_cast<lua_Number>(asSigned));
    } else {
      lua_pushnumber(L, static_cast<lua_Number>(v));
    }
  }
};

template <> struct Result<bool> {
  static void push(lua_State *L, bool v) { lua_pushboolean(L, v); }
};

} // namespace SLB

#endif
