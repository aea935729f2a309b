/*
 * Builds the SLB table given to Lua: a fixed set of helper functions, plus a metatable whose
 * __index resolves every other name on demand through the namespace tree below root. Each
 * namespace gets one Lua table, cached in a registry table keyed by its Namespace pointer, so the
 * same namespace always yields the same table. The using function gives the global table a
 * metatable whose __index searches the tables passed to using, in the order they were added; both
 * that metatable and the list are kept in the registry.
 */
#include "slb/slb_table.h"

#include <cstdint>
#include <string_view>

#include "slb/boundary.h"
#include "slb/manager.h"
#include "slb/value.h"

namespace SLB {

// Only the addresses of these statics matter: each serves as a distinct light userdata key in the
// registry, and their values are never read.
static const char NAMESPACES_KEY = 0; /* Namespace* -> namespace table */
static const char USING_KEY = 0;      /* the metatable that using gave _G */
static const char USING_LIST_KEY = 0; /* the tables that using added */

/* ---- namespaces ---- */

static void pushNamespace(lua_State *L, Namespace *ns);

/* Finds name below ns, as one key or as a path split at "::". */
static void resolve(Namespace *ns, std::string_view name, Namespace **child,
                    ClassInfo **cls) {
  *child = nullptr;
  *cls = nullptr;
  // Each "::" step descends one child namespace; the last segment is tried as a child namespace
  // before a class. For "a::b::C", the loop enters a, then b, then looks up C; a missing a or b
  // leaves both outputs null.
  for (;;) {
    size_t sep = name.find("::");
    std::string_view head = name.substr(0, sep);
    if (sep == std::string_view::npos) {
      auto c = ns->children.find(head);
      if (c != ns->children.end()) {
        *child = c->second;
        return;
      }
      auto k = ns->classes.find(head);
      if (k != ns->classes.end())
        *cls = k->second;
      return;
    }
    auto c = ns->children.find(head);
    if (c == ns->children.end())
      return;
    ns = c->second;
    // Skips the two separator characters.
    name = name.substr(sep + 2);
  }
}

/* __index of a namespace table: names are looked up when asked for. */
static int namespaceIndex(lua_State *L) {
  Namespace *ns = static_cast<Namespace *>(lua_touserdata(L, lua_upvalueindex(1)));
  size_t len;
  // A non-string key returns no result, which Lua reads as nil.
  if (lua_type(L, 2) != LUA_TSTRING)
    return 0;
  const char *key = lua_tolstring(L, 2, &len);
  Namespace *child;
  ClassInfo *cls;
  resolve(ns, std::string_view(key, len), &child, &cls);
  if (child)
    pushNamespace(L, child);
  else if (cls)
    pushClassObject(L, cls);
  else
    return 0;
  return 1;
}

// Lua does not own ns: the closure keeps it only as a raw light userdata upvalue.
static void setNamespaceMetatable(lua_State *L, int table, Namespace *ns) {
  lua_createtable(L, 0, 1);
  lua_pushlightuserdata(L, ns);
  lua_pushcclosure(L, namespaceIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, table);
}

static void pushNamespace(lua_State *L, Namespace *ns) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &NAMESPACES_KEY);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &NAMESPACES_KEY);
  }
  // Looked up by the Namespace pointer, so fields that scripts store in a namespace table persist
  // across lookups.
  lua_rawgetp(L, -1, ns);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    setNamespaceMetatable(L, lua_gettop(L), ns);
    lua_pushvalue(L, -1);
    // At -3 is the cache, below the new table and its copy.
    lua_rawsetp(L, -3, ns);
  }
  // Drops the cache, leaving the namespace table on top.
  lua_remove(L, -2);
}

/* ---- the kit's functions ---- */

static int slbType(lua_State *L) {
  const ClassInfo *cls = classOf(L, 1);
  if (!cls)
    return 0;
  lua_pushlstring(L, cls->name.data(), cls->name.size());
  return 1;
}

static int slbCopy(lua_State *L) {
  ValueBlock *source = toInstance(L, 1);
  // Nil when the argument is not an instance or its class has no copy function.
  if (!source || !source->tag->copy) {
    lua_pushnil(L);
    return 1;
  }
  if (!source->object)
    return luaL_error(L, "%s value used after its object was destroyed",
                      source->tag->name.c_str());
  // The owned value is pushed before the copy is made, and its object stays null until copy
  // returns.
  ValueBlock *copy = pushInstance(L, source->tag, nullptr, true);
  return guarded(L, [&] {
    copy->object = source->tag->copy(source->object);
    return 1;
  });
}

/* __index that using gives the global table: each added table in turn. */
static int usingIndex(lua_State *L) {
  int list = lua_upvalueindex(1);
  int n = static_cast<int>(lua_rawlen(L, list));
  // The first table that gives a non-nil value wins; lua_gettable may run that table's own
  // metamethods.
  for (int i = 1; i <= n; i++) {
    lua_rawgeti(L, list, i);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    if (!lua_isnil(L, -1))
      return 1;
    // Pops the nil result and the added table.
    lua_pop(L, 2);
  }
  return 0;
}

static int slbUsing(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushglobaltable(L);
  int globals = lua_gettop(L);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &USING_KEY);
  int ours = lua_gettop(L);
  // On the first call, ours is nil, so any metatable already on the global table raises an error.
  if (lua_getmetatable(L, globals)) {
    if (!lua_rawequal(L, -1, ours))
      return luaL_error(L, "SLB.using: the global table already has a metatable");
  } else {
    lua_createtable(L, 0, 1);
    lua_newtable(L); /* the list of added tables, also kept in the registry */
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &USING_LIST_KEY);
    lua_pushcclosure(L, usingIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &USING_KEY);
    lua_setmetatable(L, globals);
  }
  lua_rawgetp(L, LUA_REGISTRYINDEX, &USING_LIST_KEY);
  lua_pushvalue(L, 1);
  // Appended at the end, so the tables are searched in the order of the calls; passing one table
  // twice lists it twice.
  lua_rawseti(L, -2, static_cast<int>(lua_rawlen(L, -2)) + 1);
  return 0;
}

static int slbRawptr(lua_State *L) {
  ValueBlock *block = toInstance(L, 1);
  if (!block || !block->object) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(block->object)));
  return 1;
}

static int slbIsA(lua_State *L) {
  if (lua_gettop(L) != 2)
    return luaL_error(L, "SLB.isA takes exactly two arguments");
  const ClassInfo *a = classOf(L, 1);
  // Compares classes by identity, so an instance and its class object match; false when the first
  // argument has no class.
  lua_pushboolean(L, a && a == classOf(L, 2));
  return 1;
}

static int slbAllTypes(lua_State *L) {
  Manager *manager = Manager::fromState(L);
  lua_newtable(L);
  if (!manager)
    return 1;
  for (ClassInfo *cls : manager->classes()) {
    pushClassObject(L, cls);
    // Keyed by class name: a later class with the same name replaces an earlier one.
    lua_setfield(L, -2, cls->name.c_str());
  }
  return 1;
}

void pushSlbTable(lua_State *L, Namespace *root) {
  static const luaL_Reg functions[] = {{"type", slbType},   {"copy", slbCopy},
                                       {"using", slbUsing}, {"rawptr", slbRawptr},
                                       {"isA", slbIsA},     {"allTypes", slbAllTypes},
                                       {nullptr, nullptr}};
  lua_newtable(L);
  // Stored raw, so these names never reach namespaceIndex and shadow any namespace or class of the
  // same name.
  for (const luaL_Reg *f = functions; f->name; f++) { /* installed in this order */
    lua_pushcfunction(L, f->func);
    lua_setfield(L, -2, f->name);
  }
  setNamespaceMetatable(L, lua_gettop(L), root);
}

} // namespace SLB
