/* Argument and result conversions: defined values for every input. */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "slb/conversions.h"
#include "slb_test_util.h"

namespace {

// Constants for the edge cases below.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Values above FLT_MAX but below the halfway point to the next power of two round down to FLT_MAX.
// The exact halfway value ties to even, which is infinity. Sign is checked, so -0.0 stays negative
// and 1e-50 underflows to +0.
TEST(NarrowToFloat, NearestWithoutOutOfRangeConversions) {
  struct Case {
    double in;
    float out;
  } cases[] = {
      {1.5, 1.5f},
      {0.1, 0.1f},
      {-0.0, -0.0f},
      {FLT_MAX, FLT_MAX},
      {3.4028235e38, FLT_MAX}, /* above FLT_MAX, below the halfway point */
      {-3.4028235e38, -FLT_MAX},
      {0x1.ffffffp127, INFINITY}, /* the tie goes to the even side: inf */
      {1e39, INFINITY},
      {-1e300, -INFINITY},
      {inf, INFINITY},
      {-inf, -INFINITY},
      {1e-50, 0.0f},
  };
  for (const Case &c : cases) {
    float got = SLB::narrowToFloat(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_EQ(std::signbit(got), std::signbit(c.out)) << c.in;
  }
  EXPECT_TRUE(std::isnan(SLB::narrowToFloat(nan)));
}

// Rounding is half to even, saturates at the type's limits and maps NaN to 0. 0.49999999999999994,
// the largest double below 0.5, must give 0, whereas adding 0.5 and flooring would give 1.
TEST(RoundToInteger, HalfToEvenAndSaturating) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {0.49999999999999994, 0},
      {255.0, 255},
      {2147483647.0, INT32_MAX},
      {2147483647.4, INT32_MAX},
      {2147483647.5, INT32_MAX}, /* rounds to 2^31: saturates */
      {-2147483648.5, INT32_MIN},
      {1e10, INT32_MAX},
      {-1e10, INT32_MIN},
      {inf, INT32_MAX},
      {-inf, INT32_MIN},
      {nan, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SLB::roundToInteger<int32_t>(c.in), c.out) << c.in;
  // Saturation follows the target type: a negative value gives 0 for unsigned, and a too-large
  // value gives that type's maximum.
  EXPECT_EQ(SLB::roundToInteger<uint32_t>(-3.0), 0u);
  EXPECT_EQ(SLB::roundToInteger<uint32_t>(5e9), UINT32_MAX);
  EXPECT_EQ(SLB::roundToInteger<int64_t>(1e19), INT64_MAX);
}

/* Each Lua expression, as the first argument after the object. */
struct ArgCase {
  const char *lua;
  float asFloat;
  int asInt;
  std::string asString;
};

TEST(ArgConversion, EveryKindOfScriptValue) {
  using namespace std::string_literals;
  // Strings are read as Lua numbers, including hex and surrounding spaces. Non-numeric values read
  // as 0, and values other than strings and numbers read as an empty string. 1e15 saturates as an
  // int, and 2^53 is exact as a float.
  const ArgCase cases[] = {
      {"3", 3.0f, 3, "3"},
      {"'3'", 3.0f, 3, "3"},
      {"' 0x10 '", 16.0f, 16, " 0x10 "},
      {"'2.5'", 2.5f, 2, "2.5"},
      {"3.5", 3.5f, 4, "3.5"},
      {"0.1", 0.1f, 0, "0.1"},
      {"1e15", 1e15f, INT32_MAX, "1e+15"},
      {"42", 42.0f, 42, "42"},
      {"'abc'", 0.0f, 0, "abc"},
      {"'a\\0b'", 0.0f, 0, "a\0b"s},
      {"true", 0.0f, 0, ""},
      {"nil", 0.0f, 0, ""},
      {"{}", 0.0f, 0, ""},
      {"print", 0.0f, 0, ""},
      {"-1/0", -INFINITY, INT32_MIN, "-inf"},
      {"2^53", 9007199254740992.0f, INT32_MAX, "9.007199254741e+15"},
  };
  TestState t;
  for (const ArgCase &c : cases) {
    ASSERT_EQ(t.push(c.lua), "") << c.lua;
    float f = SLB::Arg<float>::get(t.L, -1);
    if (std::isnan(c.asFloat))
      EXPECT_TRUE(std::isnan(f)) << c.lua;
    else
      EXPECT_EQ(f, c.asFloat) << c.lua;
    EXPECT_EQ(SLB::Arg<int>::get(t.L, -1), c.asInt) << c.lua;
    EXPECT_EQ(SLB::Arg<std::string>::get(t.L, -1), c.asString) << c.lua;
    lua_pop(t.L, 1);
  }
  /* NaN: its text is whatever Lua's own tostring writes on this platform. */
  ASSERT_EQ(t.push("0/0"), "");
  EXPECT_TRUE(std::isnan(SLB::Arg<float>::get(t.L, -1)));
  EXPECT_EQ(SLB::Arg<int>::get(t.L, -1), 0);
  std::string text = SLB::Arg<std::string>::get(t.L, -1);
  EXPECT_EQ(text, luaL_tolstring(t.L, -1, nullptr));
}

// 3000000000 comes back as 3000000000-2^32 = -1294967296. The float 0.1 is pushed as its own exact
// value, not as the double 0.1.
TEST(ResultConversion, Uint32IsReadAsSigned) {
  TestState t;
  SLB::Result<uint32_t>::push(t.L, 7u);
  SLB::Result<uint32_t>::push(t.L, 3000000000u);
  SLB::Result<float>::push(t.L, 0.1f);
  EXPECT_EQ(lua_tonumber(t.L, -3), 7.0);
  EXPECT_EQ(lua_tonumber(t.L, -2), -1294967296.0);
  EXPECT_EQ(lua_tonumber(t.L, -1), static_cast<double>(0.1f)); /* exactly the float */
}

} // namespace
