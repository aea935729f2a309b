/* Who destroys what: owned values take their object with them, not-owned
   values never do and never reach a destroyed object, and the object of a
   callback stays alive until the callback has returned. */
#include <gtest/gtest.h>

#include <stdexcept>

#include "slb/critical_error.h"
#include "slb_test_util.h"

namespace {

/* The native object of the owned value in global `name`. */
Counted *objectOf(TestState &t, const char *name) {
  // The global is pushed only long enough to read its block and is then popped, so the stack is
  // unchanged. When toInstance yields no block the result is nullptr.
  lua_getglobal(t.L, name);
  SLB::ValueBlock *block = SLB::toInstance(t.L, -1);
  lua_pop(t.L, 1);
  return block ? static_cast<Counted *>(block->object) : nullptr;
}

TEST(Ownership, OwnedValuesDestroyTheirObject) {
  // Counted::alive is static and shared by every test, so counts are checked relative to this
  // value.
  int before = Counted::alive;
  {
    TestState t;
    // Three objects: a, its copy b, and one unnamed that nothing keeps. Collecting frees only the
    // unnamed one (before+3 to before+2), dropping b frees the copy, and a is left for the state's
    // close.
    ASSERT_EQ(t.run("a = SLB.test.Counted() b = SLB.copy(a) SLB.test.Counted()"), "");
    EXPECT_EQ(Counted::alive, before + 3);
    ASSERT_EQ(t.run("collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(Counted::alive, before + 2);
    ASSERT_EQ(t.run("b = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(Counted::alive, before + 1);
  } /* closing the state destroys the rest */
  EXPECT_EQ(Counted::alive, before);
}

TEST(Ownership, NotOwnedValuesLeaveTheObjectAlone) {
  TestState t;
  // native lives on the C++ stack, so a not-owned value destroying it would run its destructor
  // twice.
  Counted native;
  native.set(5);
  ASSERT_EQ(t.run("seen = {} function keep(v) seen[#seen + 1] = v end"), "");
  for (int i = 0; i < 2; i++) {
    // Each call pushes the same pointer as a new not-owned value. The script then checks that the
    // two values are not rawequal, that comparing them with == raises, and that collecting them
    // leaves native with its value 5.
    SLB::LuaCall<void(Counted *)> call(t.L, "keep");
    call(&native);
  }
  EXPECT_EQ(t.run("assert(seen[1]:get() == 5 and not rawequal(seen[1], seen[2]))\n"
                  "assert(not pcall(function() return seen[1] == seen[2] end))\n"
                  "seen = nil collectgarbage() collectgarbage()"),
            "");
  EXPECT_EQ(native.get(), 5); /* still there, nothing destroyed it */
}

TEST(Ownership, KeptNotOwnedValueRaisesOnceItsObjectIsGone) {
  TestState t;
  ASSERT_EQ(t.run("owner = SLB.test.Counted() owner:set(3)\n"
                  "function keep(v) kept = v end"),
            "");
  {
    SLB::LuaCall<void(Counted *)> call(t.L, "keep");
    // kept points at the object that owner owns. Once owner is collected, every use of kept
    // through a method or SLB.copy raises, while SLB.rawptr gives nil and SLB.type still names the
    // class.
    call(objectOf(t, "owner"));
  }
  EXPECT_EQ(t.run("assert(kept:get() == 3)"), "");
  // Read after kept exists, so the drop by one counts only the object that owner owned.
  int before = Counted::alive;
  ASSERT_EQ(t.run("owner = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(Counted::alive, before - 1);
  EXPECT_EQ(t.run("kept:get()"),
            "test:1: test::Counted value used after its object was destroyed");
  EXPECT_EQ(t.run("SLB.copy(kept)"),
            "test:1: test::Counted value used after its object was destroyed");
  EXPECT_EQ(
      t.run("assert(SLB.rawptr(kept) == nil and SLB.type(kept) == 'test::Counted')"), "");
}

// use drops the only owning reference and collects inside the call. v:get() must still give 11, so
// the object is kept alive until the LuaCall returns.
TEST(Ownership, CallbackObjectOutlivesACollectionDuringTheCall) {
  TestState t;
  ASSERT_EQ(t.run("owner = SLB.test.Counted() owner:set(11)\n"
                  "function use(v)\n"
                  "  owner = nil collectgarbage() collectgarbage()\n"
                  "  alive = v:get() kept = v\n"
                  "end"),
            "");
  int before = Counted::alive;
  {
    SLB::LuaCall<void(Counted *)> call(t.L, "use");
    call(objectOf(t, "owner"));
    /* destroyed as soon as the call returned, not during it */
    EXPECT_EQ(Counted::alive, before - 1);
  }
  // alive was stored while the callback ran, before its object went away.
  ASSERT_EQ(t.push("alive"), "");
  EXPECT_EQ(lua_tointeger(t.L, -1), 11);
  EXPECT_EQ(t.run("kept:get()"),
            "test:1: test::Counted value used after its object was destroyed");
}

// __gc is called by hand: twice on c, once on the class table and once on a number. The count
// never changes, c becomes unusable, and a later collection destroys nothing more.
TEST(Ownership, FinaliserCalledByHandIsSafe) {
  TestState t;
  int before = Counted::alive;
  EXPECT_EQ(t.run("c = SLB.test.Counted() local gc = getmetatable(c).__gc\n"
                  "gc(c) gc(c) gc(SLB.test.Counted) gc(5)"),
            "");
  EXPECT_EQ(Counted::alive, before);
  EXPECT_EQ(t.run("c:get()"),
            "test:1: test::Counted value used after its object was destroyed");
  EXPECT_EQ(t.run("c = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(Counted::alive, before);
}

TEST(Ownership, NullPointerIsNil) {
  TestState t;
  ASSERT_EQ(t.run("function check(v) got = (v == nil) end"), "");
  SLB::LuaCall<void(Counted *)> call(t.L, "check");
  // A null pointer reaches Lua as nil, so `v == nil` sets got to true.
  call(nullptr);
  ASSERT_EQ(t.push("got"), "");
  EXPECT_TRUE(lua_toboolean(t.L, -1));
}

/* A policy whose allocation always fails, and a class whose constructor throws. */
struct NoMemory : SLB::Instance::Default {
  template <class T> static void *allocate() { return nullptr; }
};
struct Unbuildable {
  // The thrown exception becomes a Lua error whose text is what(), prefixed with the chunk
  // position.
  Unbuildable() { throw std::runtime_error("cannot build"); }
};
// Registered with a method but no constructor, so calling the class raises the ClassInfo message.
struct Abstract {
  void f() {}
};

TEST(Construction, AllocationFailureGivesNilAndThrowingConstructorAnError) {
  // Registration is global and outlives each TestState, so the static flag keeps it to one run per
  // process.
  static bool registered = false;
  if (!registered) {
    registered = true;
    SLB::Class<Counted, NoMemory>("test::NoMemory").constructor();
    SLB::Class<Unbuildable>("test::Unbuildable").constructor();
    SLB::Class<Abstract>("test::Abstract").set<&Abstract::f>("f");
    /* restore the tag of the class the other tests use */
    SLB::Class<Counted>("test::Counted");
  }
  TestState t;
  int before = Counted::alive;
  EXPECT_EQ(t.run("assert(SLB.test.NoMemory() == nil)"), "");
  EXPECT_EQ(Counted::alive, before);
  EXPECT_EQ(t.run("SLB.test.Unbuildable()"), "test:1: cannot build");
  EXPECT_EQ(t.run("SLB.test.Abstract()"), "test:1: ClassInfo 'test::Abstract' is "
                                          "abstract ( or doesn't have a constructor ) ");
  EXPECT_EQ(t.run("collectgarbage() collectgarbage()"), "");
}

// Never registered with SLB::Class, so pushing its pointer cannot find a class.
struct Unregistered {};

// Each block runs in a child process whose status and stderr are matched. The three cases are: a
// missing global at LuaCall construction, an argument of an unregistered class, and a Lua error
// inside the called function.
TEST(CriticalErrors, EndTheProcessWithStatus129) {
  EXPECT_EXIT(
      {
        TestState t;
        SLB::LuaCall<void(Counted *)> call(t.L, "missing");
      },
      testing::ExitedWithCode(129),
      "^SLB Critical Error \\(SLB.cpp:1043\\) -> No Lua function was found at the index "
      "you provided.$");
  EXPECT_EXIT(
      {
        TestState t;
        t.run("function f() end");
        Unregistered u;
        SLB::LuaCall<void(Unregistered *)> call(t.L, "f");
        call(&u);
      },
      testing::ExitedWithCode(129),
      "^SLB Critical Error \\(SLB.cpp:1090\\) -> Unknown class ");
  EXPECT_EXIT(
      {
        TestState t;
        t.run("function f(v) SLB.test.Counted.get(v) end");
        SLB::LuaCall<void(Counted *)> call(t.L, "f");
        call(nullptr);
      },
      testing::ExitedWithCode(129),
      "^SLB Critical Error \\(SLB.cpp:1090\\) -> SLB Exception: \n-+\nLua Error:\n\t"
      "test:1: Invalid object for this method\n");
}

/* The same failures taken over by the caller: the very text the critical
   error would print comes back, and the state stays usable. */
TEST(CallFailures, ComeBackWithTheCriticalErrorsText) {
  TestState t;
  ASSERT_EQ(t.run("function f(v) SLB.test.Counted.get(v) end\n"
                  "function ok(v) seen = v:get() end"),
            "");
  // Passed to each LuaCall, it makes a failing call return false and fill line and text, instead
  // of ending the process as in the test above.
  SLB::CallFailure failure;
  {
    SLB::LuaCall<void(Counted *)> call(t.L, "missing", &failure);
    EXPECT_FALSE(call(nullptr));
  }
  EXPECT_EQ(failure.line, 1043);
  EXPECT_EQ(failure.text, "No Lua function was found at the index you provided.");
  Unregistered u;
  {
    SLB::LuaCall<void(Unregistered *)> call(t.L, "f", &failure);
    EXPECT_FALSE(call(&u));
  }
  EXPECT_EQ(failure.line, 1090);
  EXPECT_EQ(failure.text.rfind("Unknown class ", 0), 0u) << failure.text;
  {
    SLB::LuaCall<void(Counted *)> call(t.L, "f", &failure);
    EXPECT_FALSE(call(nullptr));
  }
  EXPECT_EQ(failure.line, 1090);
  EXPECT_EQ(failure.text.rfind("SLB Exception: \n", 0), 0u) << failure.text;
  EXPECT_NE(failure.text.find("test:1: Invalid object for this method\n"),
            std::string::npos);
  // After three failures, a good call must still run and leave the stack height unchanged.
  int top = lua_gettop(t.L);
  Counted native;
  native.set(7);
  {
    SLB::LuaCall<void(Counted *)> call(t.L, "ok", &failure);
    EXPECT_TRUE(call(&native));
  }
  EXPECT_EQ(lua_gettop(t.L), top);
  EXPECT_EQ(t.run("assert(seen == 7)"), "");
  // The explicit lengths keep the embedded NUL: the 37-character prefix plus the 3 bytes "x\0y"
  // make 40, showing the text is not cut at the NUL.
  EXPECT_EQ(SLB::criticalReport(1090, "x\0y", 3),
            std::string("SLB Critical Error (SLB.cpp:1090) -> x\0y", 40));
}

} // namespace
