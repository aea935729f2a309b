/* The binding registry: every registered class and the namespaces they live
   in. One default registry per process, made on first use and never
   destroyed, so an exit() at any moment runs no destructor of ours. */
#ifndef QM_SLB_MANAGER_H
#define QM_SLB_MANAGER_H

#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

namespace SLB {

/* One registered method: a C function, with an optional light upvalue. */
struct MethodEntry {
  std::string name;
  lua_CFunction function;
  void *upvalue; /* null for compile-time bound methods */
};

/* Everything the kit knows about one native type. Its address is the tag
   stored in every instance value of the type. */
struct ClassInfo {
  std::string name; /* full registered name, "demo::Renderer" */
  std::vector<MethodEntry> methods;
  /* Ownership hooks, filled by the instance policy. Null when unavailable. */
  void *(*allocate)() = nullptr;       /* raw memory, null on failure */
  void (*construct)(void *) = nullptr; /* default constructor in place */
  void (*release)(void *) = nullptr;   /* frees memory whose object never lived */
  void (*destroy)(void *) = nullptr;   /* destructor and memory release */
  void *(*copy)(const void *) = nullptr;
  bool canPush = false; /* the policy can wrap a native pointer */
};

/* Transparent maps: a lookup by a Lua string allocates nothing. */
struct Namespace {
  std::map<std::string, Namespace *, std::less<>> children;
  std::map<std::string, ClassInfo *, std::less<>> classes;
};

/* A callback argument kept alive for the length of the call: a finaliser
   that would destroy it waits until the call has returned. */
struct Pin {
  void *object;
  const ClassInfo *deferred; /* set when destruction was put off */
  Pin *next;
};

class Manager {
public:
  static Manager *defaultManager();

  /* The entry for name, made and entered into its namespaces if new. */
  ClassInfo *getClass(const std::string &name);
  ClassInfo *findClass(const std::string &name) const;
  bool isClass(const void *tag) const;
  Namespace *root() { return &root_; }
  const std::vector<ClassInfo *> &classes() const { return classes_; }

  /* Installs the global table SLB and records this registry on L. */
  void registerOn(lua_State *L);
  static Manager *fromState(lua_State *L);

  void pin(Pin *p);
  void unpin(Pin *p);
  Pin *findPin(const void *object);

private:
  Manager() = default;
  Namespace root_;
  std::vector<ClassInfo *> classes_; /* registration order */
  Pin *pins_ = nullptr;
};

} // namespace SLB

#endif
