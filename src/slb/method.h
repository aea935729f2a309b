/* Bound member functions. The argument count, each parameter's conversion
   and the pushing of the result all come from the member function's type. */
#ifndef QM_SLB_METHOD_H
#define QM_SLB_METHOD_H

#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "slb/boundary.h"
#include "slb/conversions.h"
#include "slb/value.h"

namespace SLB {

template <class F> struct MemberTraits;

template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...)> {
  using Class = C;
  using Return = R;
  static constexpr int arity = sizeof...(A);

  /* Converts the arguments (left to right: braced initialisation orders
     them), calls, and pushes the result. */
  template <class F, size_t... I>
  static int call(lua_State *L, C *self, F f, std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> args{Arg<std::decay_t<A>>::get(L, int(I) + 2)...};
    if constexpr (std::is_void<R>::value) {
      (self->*f)(std::get<I>(std::move(args))...);
      return 0;
    } else {
      Result<std::decay_t<R>>::push(L, (self->*f)(std::get<I>(std::move(args))...));
      return 1;
    }
  }
  template <class F> static int call(lua_State *L, C *self, F f) {
    return call(L, self, f, std::index_sequence_for<A...>());
  }
};

template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const> : MemberTraits<R (C::*)(A...)> {
  template <class F> static int call(lua_State *L, C *self, F f) {
    return MemberTraits<R (C::*)(A...)>::call(L, self, f,
                                              std::index_sequence_for<A...>());
  }
};

/* Raised by a method whose first argument is not a usable object. */
[[noreturn]] void raiseBadSelf(lua_State *L, const ClassInfo *expected);
[[noreturn]] void raiseArgCount(lua_State *L, int given, int expected);

/* The checks of every call: the object (one tag comparison), then the
   argument count. Returns the native object, or raises. */
template <class C> inline C *checkedSelf(lua_State *L, int arity) {
  const ClassInfo *tag = ClassTag<C>::info;
  ValueBlock *block = blockOfClass(L, 1, tag);
  if (__builtin_expect(!block || !block->object, 0))
    raiseBadSelf(L, tag);
  int given = lua_gettop(L) - 1;
  if (__builtin_expect(given != arity, 0))
    raiseArgCount(L, given, arity);
  return static_cast<C *>(block->object);
}

/* A method bound at compile time: the member function is a constant. */
template <auto F> int method(lua_State *L) {
  using Traits = MemberTraits<decltype(F)>;
  auto *self = checkedSelf<typename Traits::Class>(L, Traits::arity);
  return guarded(L, [&] { return Traits::call(L, self, F); });
}

/* A method bound at run time: the member function pointer is the closure's
   light upvalue. */
template <class F> int methodByPointer(lua_State *L) {
  using Traits = MemberTraits<F>;
  F f = *static_cast<F *>(lua_touserdata(L, lua_upvalueindex(1)));
  auto *self = checkedSelf<typename Traits::Class>(L, Traits::arity);
  return guarded(L, [&] { return Traits::call(L, self, f); });
}

} // namespace SLB

#endif
