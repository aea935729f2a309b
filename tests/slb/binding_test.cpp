/* What scripts see of bound classes: the call checks and their messages,
   the shared handlers, the SLB table and print. */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "slb/value.h"
#include "slb_test_util.h"

namespace {

// One script line and the exact text t.run is expected to return; "" means the code ran without
// error.
struct ErrorCase {
  const char *code;
  const char *error;
};

// The object is checked before the argument count. Anything that is not a bound userdata gives
// "Invalid object", a class object or another class's value gives the type message, and only a
// valid instance reaches the count check. With the dot call C().get(1), 1 is taken as the object.
TEST(MethodCall, ChecksObjectThenCount) {
  const ErrorCase cases[] = {
      {"C.get()", "test:1: Invalid object for this method"},
      {"C.get(5)", "test:1: Invalid object for this method"},
      {"C.get('x')", "test:1: Invalid object for this method"},
      {"C.get({})", "test:1: Invalid object for this method"},
      {"C.get(SLB.test)", "test:1: Invalid object for this method"},
      {"C.get(io.stdout)", "test:1: Invalid object for this method"},
      {"C.get(SLB.test.deeper.Other())", "test:1: Invalid object for this method"},
      {"C.get(C)", "test:1: Expected object of type test::Counted at #1"},
      {"C.get(SLB.test.deeper.Other)",
       "test:1: Expected object of type test::Counted at #1"},
      {"C():get(1)", "test:1: Error number of arguments (given 1 -> expected 0)"},
      {"C():set()", "test:1: Error number of arguments (given 0 -> expected 1)"},
      {"C():set(1, 2)", "test:1: Error number of arguments (given 2 -> expected 1)"},
      {"C():scaled(1)", "test:1: Error number of arguments (given 1 -> expected 2)"},
      {"C().get(1)", "test:1: Invalid object for this method"},
      {"C():set(nil)", ""},
      {"C(1, 2, 3):get()", ""},
  };
  // Each case gets a fresh state, so an error in one cannot affect the next.
  for (const ErrorCase &c : cases) {
    TestState t;
    ASSERT_EQ(t.run("C = SLB.test.Counted"), "");
    EXPECT_EQ(t.run(c.code), c.error) << c.code;
  }
}

TEST(MethodCall, ForgedBlockWithAClassMetatableIsRefused) {
  TestState t;
  /* A foreign userdata of exactly the block's size, given the class's
     metatable through the debug library: never read as an instance. */
  void *raw = lua_newuserdata(t.L, sizeof(SLB::ValueBlock));
  // Filling the block with 0xab gives fields that match no real instance. Collecting it
  // afterwards, with the class's metatable still attached, must finish with no error.
  std::memset(raw, 0xab, sizeof(SLB::ValueBlock));
  lua_setglobal(t.L, "forged");
  EXPECT_EQ(t.run("debug.setmetatable(forged, getmetatable(SLB.test.Counted()))\n"
                  "forged:get()"),
            "test:2: Invalid object for this method");
  EXPECT_EQ(t.run("forged = nil collectgarbage() collectgarbage()"), "");
}

TEST(MethodCall, ClassObjectWithoutItsMetatableIsAnError) {
  TestState t;
  EXPECT_EQ(t.run("c = SLB.test.Counted() setmetatable(SLB.test.Counted, nil)\n"
                  "assert(c:get() == 0)\n"
                  "SLB.copy(c)"),
            "test:3: the class object of test::Counted has lost its metatable");
}

// set takes an integer: 2.5 rounds half to even to 2, the string '3.5' becomes 4, and true, not a
// number, becomes 0. These are the same conversions Arg<int> is tested with.
TEST(MethodCall, ConvertsArgumentsAndResults) {
  TestState t;
  ASSERT_EQ(t.run("c = SLB.test.Counted()\n"
                  "c:set(2.5) a = c:get()\n"
                  "c:set('3.5') b = c:get()\n"
                  "c:set(true) z = c:get()\n"
                  "c:set(3) s = c:scaled('0.5', 2.5)"),
            "");
  ASSERT_EQ(t.push("table.concat({a, b, z, s}, ' ')"), "");
  EXPECT_STREQ(lua_tostring(t.L, -1), "2 4 0 3");
}

// A std::exception becomes an error carrying its what() text and the script position.
// std::bad_alloc becomes Lua's own memory error with no position.
TEST(MethodCall, ExceptionsBecomeLuaErrors) {
  TestState t;
  ASSERT_EQ(t.run("c = SLB.test.Counted()"), "");
  EXPECT_EQ(t.run("c:fail('std')"), "test:1: broken std");
  EXPECT_EQ(t.run("c:fail('alloc')"), "not enough memory");
  /* as Lua's own memory error: status LUA_ERRMEM, no message handler run */
  SLB::DefaultErrorHandler handler;
  // Under a message handler, the memory error must keep status LUA_ERRMEM and the plain message,
  // as Lua's own out-of-memory errors do.
  handler.push(t.L);
  ASSERT_EQ(luaL_loadstring(t.L, "c:fail('alloc')"), LUA_OK);
  EXPECT_EQ(lua_pcall(t.L, 0, 0, -2), LUA_ERRMEM);
  EXPECT_STREQ(lua_tostring(t.L, -1), "not enough memory");
  lua_pop(t.L, 2);
  /* No refusal is left over, with the collector running or stopped. */
  EXPECT_EQ(t.run("collectgarbage('stop') pcall(c.fail, c, 'alloc')\n"
                  "collectgarbage('restart') pcall(c.fail, c, 'alloc')\n"
                  "for i = 1, 100 do local u = SLB.test.Counted() end"),
            "");
  // Any other thrown type gives a fixed message.
  EXPECT_EQ(t.run("c:fail('other')"),
            "test:1: unknown C++ exception in a bound function");
  /* The state is still sound afterwards. */
  EXPECT_EQ(t.run("c:set(4) assert(c:get() == 4)"), "");
}

// Methods are ordinary function values read from the class table and called with the instance
// first. Unknown names read as nil on both the class and the instance.
TEST(MethodCall, MethodsAreFunctionValues) {
  TestState t;
  EXPECT_EQ(t.run("local get = SLB.test.Counted.get\n"
                  "local c = SLB.test.Counted() c:set(9)\n"
                  "assert(get(c) == 9)\n"
                  "assert(SLB.test.Counted.nothing == nil and c.nothing == nil)"),
            "");
}

TEST(SharedHandlers, NewindexEqAndTostring) {
  TestState t;
  // The message carries a hex address. Matching it exactly between instance and class shows both
  // use the same handler and the same class entry.
  std::regex newindex("test:1: \\(0x[0-9a-f]+\\)__newindex metamethod not implemented");
  std::string error = t.run("SLB.test.Counted().x = 1");
  EXPECT_TRUE(std::regex_match(error, newindex)) << error;
  EXPECT_EQ(t.run("SLB.test.Counted.x = 1"), error); /* the same class entry */

  // Only two distinct instances of the same class reach the __eq handler. The same object, a value
  // of another type and another class's instance all compare without it.
  EXPECT_EQ(t.run("local a, b = SLB.test.Counted(), SLB.test.Counted() return a == b"),
            "test:1: __eq metamethod called but no implementation was given");
  EXPECT_EQ(t.run("local a = SLB.test.Counted()\n"
                  "assert(a == a)\n"
                  "assert(not (a == SLB.test.deeper.Other()))\n"
                  "assert(a ~= 1 and a ~= SLB.test.Counted)\n"
                  "assert(SLB.test.Counted ~= SLB.test.deeper.Other)"),
            "");

  // An instance prints as its class does: the class name, then one line per method in binding
  // order.
  ASSERT_EQ(t.push("tostring(SLB.test.Counted()) == tostring(SLB.test.Counted)"), "");
  EXPECT_TRUE(lua_toboolean(t.L, -1));
  ASSERT_EQ(t.push("tostring(SLB.test.Counted)"), "");
  EXPECT_STREQ(lua_tostring(t.L, -1),
               "Class(test::Counted) []\n\tmethod get\n\tmethod set\n\tmethod scaled\n"
               "\tmethod fail");
}

// allTypes holds both bound classes, each reachable by its full name as one key and also through
// the nested tables.
TEST(SlbTable, TypeIsACopyRawptrAllTypes) {
  TestState t;
  EXPECT_EQ(t.run(R"(
    local C, O = SLB.test.Counted, SLB.test.deeper.Other
    local c = C()
    assert(SLB.type(c) == "test::Counted" and SLB.type(C) == "test::Counted")
    assert(select('#', SLB.type(5)) == 0 and select('#', SLB.type({})) == 0)
    assert(SLB.isA(c, C) and SLB.isA(C, C) and SLB.isA(c, c))
    assert(not SLB.isA(c, O) and not SLB.isA(5, C) and not SLB.isA(c, 5))
    c:set(7)
    local d = SLB.copy(c)
    assert(d:get() == 7 and not rawequal(c, d))
    d:set(8) assert(c:get() == 7)
    assert(type(SLB.rawptr(c)) == "number" and SLB.rawptr(c) ~= SLB.rawptr(d))
    assert(SLB.copy(5) == nil and SLB.rawptr(5) == nil)
    local n = 0
    for name, class in pairs(SLB.allTypes()) do
      n = n + 1
      assert(SLB[name] == class)
    end
    assert(n == 2)
    assert(SLB["test::deeper::Other"] == O and SLB.test.deeper.Other == O)
    assert(SLB.test["deeper::Other"] == O)
    assert(SLB.nothing == nil and SLB.test.nothing == nil and SLB[1] == nil)
  )"),
            "");
  EXPECT_EQ(t.run("SLB.isA(1)"), "test:1: SLB.isA takes exactly two arguments");
}

// SLB.using gives _G a metatable, so unknown globals are looked up in the listed tables.
// Assignments still go into _G itself.
TEST(SlbTable, UsingAddsLookupTables) {
  TestState t;
  EXPECT_EQ(
      t.run("SLB.using(SLB.test) SLB.using(SLB.test.deeper)\n"
            "assert(Counted == SLB.test.Counted and Other == SLB.test.deeper.Other)\n"
            "assert(Counted():get() == 0 and nothing == nil)\n"
            "x = 1 assert(rawget(_G, 'x') == 1)"),
      "");
  /* Even with its __index replaced, the metatable stays ours. */
  EXPECT_EQ(t.run("getmetatable(_G).__index = function() return 1 end\n"
                  "SLB.using(SLB.test) assert(anything == 1)"),
            "");
  TestState u;
  // A global table that already has a metatable not made by SLB is refused rather than replaced.
  EXPECT_EQ(u.run("setmetatable(_G, {}) SLB.using(SLB.test)"),
            "test:1: SLB.using: the global table already has a metatable");
}

// print writes arguments separated by tabs and ends with a newline, keeping embedded zero bytes,
// so the expected text is given as 17 bytes. Each text comes from the script's current tostring.
TEST(Print, TabsNewlineAndTheScriptsTostring) {
  TestState t;
  EXPECT_EQ(t.run("print() print(1, 'a', nil, 2.5) print('a\\0b')"), "");
  EXPECT_EQ(t.printed, std::string("\n1\ta\tnil\t2.5\na\0b\n", 17));
  t.printed.clear();
  EXPECT_EQ(
      t.run(
          "local n = 0\n"
          "tostring = function(v) n = n + 1 if n == 3 then return {} end return 'v' end\n"
          "print(1, 2, 3, 4)"),
      "test:3: 'tostring' must return a string to 'print'");
  // Output stops where tostring fails, with no newline. A number result such as 5 is accepted as
  // text.
  EXPECT_EQ(t.printed, "v\tv"); /* the third text failed before its tab */
  t.printed.clear();
  EXPECT_EQ(t.run("tostring = function(v) return 5 end print('x', 'y')"), "");
  EXPECT_EQ(t.printed, "5\t5\n");
}

} // namespace
