/* Instance values: full userdata blocks that refer to one native object, and
   the class objects whose metatable they share. */
#ifndef QM_SLB_VALUE_H
#define QM_SLB_VALUE_H

#include <cstring>

#include <lua.hpp>

#include "slb/manager.h"

namespace SLB {

/* The whole block of an instance value. The tag comes first so that the
   method fast path can compare it without any lookup. */
struct ValueBlock {
  const ClassInfo *tag;
  void *object; /* null once the object is gone (see invalidateNotOwned) */
  bool owned;
};

/* The registered class of T, set by Class<T>. One registration per type. */
template <class T> struct ClassTag { static inline const ClassInfo *info = nullptr; };

/* The block at idx when it is an instance value of exactly `tag`, else null.
   Size is checked before reading, so foreign userdata is never overread: a
   non-null lua_touserdata with that raw length can only be a full userdata
   of that size (light userdata has length 0, strings and tables no block). */
inline ValueBlock *blockOfClass(lua_State *L, int idx, const ClassInfo *tag) {
  size_t length = lua_rawlen(L, idx);
  void *raw = lua_touserdata(L, idx);
  if (__builtin_expect(length != sizeof(ValueBlock) || !raw, 0))
    return nullptr;
  const ClassInfo *found;
  std::memcpy(&found, raw, sizeof found);
  return found == tag ? static_cast<ValueBlock *>(raw) : nullptr;
}

/* Any instance value of a class registered with the manager, or null. */
ValueBlock *toInstance(lua_State *L, int idx);
/* The class of an instance value or class object at idx, or null. */
const ClassInfo *classOf(lua_State *L, int idx);
/* True for a table whose metatable carries a class. */
bool isClassObject(lua_State *L, int idx);

void pushClassObject(lua_State *L, const ClassInfo *cls);
/* Pushes a new instance value. A not-owned one is remembered so that the
   death of its object can be made visible to it. */
ValueBlock *pushInstance(lua_State *L, const ClassInfo *cls, void *object, bool owned);
/* Constructs a new owned object of cls; pushes nil when memory runs out. */
int pushNewOwned(lua_State *L, const ClassInfo *cls);
/* Destroys the object of an owned value now, or after the callback that is
   using it has returned. */
void destroyOwned(lua_State *L, ValueBlock *block);
/* A lua_CFunction, run protected just before the state closes: from then on
   no owned value can be made. */
int markClosing(lua_State *L);
/* Detaches every not-owned value from an object that is being destroyed. */
void invalidateNotOwned(lua_State *L, void *object);

} // namespace SLB

#endif
