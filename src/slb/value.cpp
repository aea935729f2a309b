#include "slb/value.h"

#include <new>

#include "slb/boundary.h"
#include "slb/metamethods.h"

namespace SLB {

/* Registry keys: only their addresses matter. */
static const char CLASSES_KEY = 0;     /* ClassInfo* -> class object */
static const char NOT_OWNED_KEY = 0;   /* object* -> weak set of not-owned values */
static const char CLOSING_KEY = 0;     /* true once the state has begun to close */
static const char CLASS_FIELD_KEY = 0; /* metatable field holding the ClassInfo */

/* Pushes the registry table under key, making it on first use. */
static void pushRegistryTable(lua_State *L, const void *key) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, key);
  if (lua_istable(L, -1))
    return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

ValueBlock *toInstance(lua_State *L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(ValueBlock))
    return nullptr;
  void *raw = lua_touserdata(L, idx);
  const ClassInfo *tag;
  std::memcpy(&tag, raw, sizeof tag);
  Manager *manager = Manager::fromState(L);
  return manager && manager->isClass(tag) ? static_cast<ValueBlock *>(raw) : nullptr;
}

static const ClassInfo *classOfTable(lua_State *L, int idx) {
  if (lua_type(L, idx) != LUA_TTABLE || !lua_getmetatable(L, idx))
    return nullptr;
  lua_rawgetp(L, -1, &CLASS_FIELD_KEY);
  const ClassInfo *cls = static_cast<const ClassInfo *>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  Manager *manager = Manager::fromState(L);
  return manager && manager->isClass(cls) ? cls : nullptr;
}

const ClassInfo *classOf(lua_State *L, int idx) {
  if (ValueBlock *block = toInstance(L, idx))
    return block->tag;
  return classOfTable(L, idx);
}

bool isClassObject(lua_State *L, int idx) { return classOfTable(L, idx) != nullptr; }

static void setHandler(lua_State *L, int mt, const char *name, lua_CFunction f,
                       const ClassInfo *cls) {
  if (cls) {
    lua_pushlightuserdata(L, const_cast<ClassInfo *>(cls));
    lua_pushcclosure(L, f, 1);
  } else {
    lua_pushcfunction(L, f);
  }
  lua_setfield(L, mt, name);
}

/* Builds the metatable and the class object of cls and caches the object. */
static void makeClassObject(lua_State *L, const ClassInfo *cls, int cache) {
  lua_newtable(L);
  int mt = lua_gettop(L);
  lua_newtable(L); /* methods: a plain table, so lookups never enter C */
  for (const MethodEntry &m : cls->methods) {
    if (m.upvalue) {
      lua_pushlightuserdata(L, m.upvalue);
      lua_pushcclosure(L, m.function, 1);
    } else {
      lua_pushcfunction(L, m.function);
    }
    lua_setfield(L, -2, m.name.c_str());
  }
  lua_setfield(L, mt, "__index");
  setHandler(L, mt, "__newindex", newindexHandler, cls);
  setHandler(L, mt, "__eq", eqHandler, nullptr);
  setHandler(L, mt, "__tostring", tostringHandler, nullptr);
  setHandler(L, mt, "__call", callHandler, cls);
  lua_pushlightuserdata(L, const_cast<ClassInfo *>(cls));
  lua_rawsetp(L, mt, &CLASS_FIELD_KEY);
  lua_newtable(L);
  lua_pushvalue(L, mt);
  /* Set before __gc exists, so the class object is never marked for
     finalisation; only instance values are. */
  lua_setmetatable(L, -2);
  setHandler(L, mt, "__gc", gcHandler, nullptr);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, cache, cls);
  lua_remove(L, mt);
}

void pushClassObject(lua_State *L, const ClassInfo *cls) {
  pushRegistryTable(L, &CLASSES_KEY);
  int cache = lua_gettop(L);
  lua_rawgetp(L, cache, cls);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    makeClassObject(L, cls, cache);
  }
  lua_remove(L, cache);
}

static void rememberNotOwned(lua_State *L, int value, void *object) {
  pushRegistryTable(L, &NOT_OWNED_KEY);
  lua_rawgetp(L, -1, object);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L); /* weak keys: remembering keeps no value alive */
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, object);
  }
  lua_pushvalue(L, value);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

int markClosing(lua_State *L) {
  lua_pushboolean(L, 1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &CLOSING_KEY);
  return 0;
}

static bool isClosing(lua_State *L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &CLOSING_KEY);
  bool closing = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return closing;
}

ValueBlock *pushInstance(lua_State *L, const ClassInfo *cls, void *object, bool owned) {
  /* Lua frees what finalisers make while it closes without finalising it:
     an owned object made then would never be destroyed. */
  if (owned && isClosing(L))
    luaL_error(L, "%s cannot be made while the script state closes", cls->name.c_str());
  void *raw = lua_newuserdata(L, sizeof(ValueBlock));
  ValueBlock *block = new (raw) ValueBlock{cls, object, owned};
  int value = lua_gettop(L);
  pushClassObject(L, cls);
  if (!lua_getmetatable(L, -1))
    luaL_error(L, "the class object of %s has lost its metatable", cls->name.c_str());
  lua_setmetatable(L, value);
  lua_pop(L, 1);
  if (!owned && object)
    rememberNotOwned(L, value, object);
  return block;
}

int pushNewOwned(lua_State *L, const ClassInfo *cls) {
  /* The value exists first, so a memory error leaves no native object. */
  ValueBlock *block = pushInstance(L, cls, nullptr, true);
  void *memory = cls->allocate();
  if (!memory) {
    lua_pop(L, 1);
    lua_pushnil(L);
    return 1;
  }
  Failure failure;
  try {
    cls->construct(memory);
    block->object = memory;
    return 1;
  } catch (...) {
    failure.catchCurrent();
  }
  cls->release(memory);
  return failure.raise(L);
}

/* Called from finalisers: it allocates nothing, so it cannot raise, and the
   destruction that follows it always happens. */
void invalidateNotOwned(lua_State *L, void *object) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &NOT_OWNED_KEY);
  int all = lua_gettop(L);
  if (lua_istable(L, all)) {
    lua_rawgetp(L, all, object);
    if (lua_istable(L, -1)) {
      lua_pushnil(L);
      while (lua_next(L, -2)) {
        lua_pop(L, 1);
        ValueBlock *block = static_cast<ValueBlock *>(lua_touserdata(L, -1));
        if (block && block->object == object)
          block->object = nullptr;
      }
      lua_pop(L, 1);
      lua_pushnil(L);
      lua_rawsetp(L, all, object); /* the key is there: no new slot */
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

void destroyOwned(lua_State *L, ValueBlock *block) {
  void *object = block->object;
  if (!block->owned || !object)
    return;
  block->object = nullptr;
  Manager *manager = Manager::fromState(L);
  if (Pin *pin = manager ? manager->findPin(object) : nullptr) {
    pin->deferred = block->tag;
    return;
  }
  invalidateNotOwned(L, object);
  block->tag->destroy(object);
}

} // namespace SLB
