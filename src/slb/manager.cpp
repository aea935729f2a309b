/*
 * Keeps one registry for the whole process and records its address in each state it is registered
 * on, so that fromState can find it again. Each class entry is kept both in a flat list, which
 * findClass and isClass search in registration order, and under namespaces built from the parts of
 * its name. Pins form a singly linked list: each is pushed at the head, found by object address,
 * and unlinked from anywhere in the list.
 */
#include "slb/manager.h"

#include "slb/slb_table.h"

namespace SLB {

static const char *const MANAGER_KEY = "SLB::Manager";

Manager *Manager::defaultManager() {
  /* Leaked on purpose: critical errors exit() from anywhere. */
  static Manager *manager = new Manager();
  return manager;
}

Manager *Manager::fromState(lua_State *L) {
  lua_getfield(L, LUA_REGISTRYINDEX, MANAGER_KEY);
  void *found = lua_touserdata(L, -1);
  lua_pop(L, 1);
  /* The registry is reachable from scripts (debug.getregistry): trust only
     the one registry there is. */
  Manager *manager = defaultManager();
  // A missing key gives null from lua_touserdata, so both an unregistered state and a pointer that
  // a script stored under the key yield nullptr.
  return found == manager ? manager : nullptr;
}

void Manager::registerOn(lua_State *L) {
  lua_pushlightuserdata(L, this);
  lua_setfield(L, LUA_REGISTRYINDEX, MANAGER_KEY);
  pushSlbTable(L, &root_);
  lua_setglobal(L, "SLB");
}

ClassInfo *Manager::getClass(const std::string &name) {
  if (ClassInfo *found = findClass(name))
    return found;
  ClassInfo *info = new ClassInfo();
  info->name = name;
  classes_.push_back(info);
  Namespace *ns = &root_;
  size_t start = 0;
  // Each "::"-separated part before the last becomes a child namespace, made on first use. For
  // "demo::gfx::Renderer" the loop walks "demo", then "gfx", and the class is filed as "Renderer";
  // a name without "::" goes straight into root_.
  for (size_t sep; (sep = name.find("::", start)) != std::string::npos; start = sep + 2) {
    Namespace *&child = ns->children[name.substr(start, sep - start)];
    if (!child)
      child = new Namespace();
    ns = child;
  }
  ns->classes[name.substr(start)] = info;
  return info;
}

ClassInfo *Manager::findClass(const std::string &name) const {
  for (ClassInfo *info : classes_)
    if (info->name == name)
      return info;
  return nullptr;
}

bool Manager::isClass(const void *tag) const {
  for (ClassInfo *info : classes_)
    if (info == tag)
      return true;
  return false;
}

void Manager::pin(Pin *p) {
  // Cleared on every pin, so a Pin that is reused starts with no destruction put off; the newest
  // pin is checked first by findPin.
  p->deferred = nullptr;
  p->next = pins_;
  pins_ = p;
}

// A Pin that is not in the list is left alone: the loop ends without any change.
void Manager::unpin(Pin *p) {
  for (Pin **link = &pins_; *link; link = &(*link)->next)
    if (*link == p) {
      *link = p->next;
      return;
    }
}

Pin *Manager::findPin(const void *object) {
  for (Pin *p = pins_; p; p = p->next)
    if (p->object == object)
      return p;
  return nullptr;
}

} // namespace SLB
