/* The global table SLB: the kit's functions, and the root namespace behind
   every other name. */
#ifndef QM_SLB_SLB_TABLE_H
#define QM_SLB_SLB_TABLE_H

#include <lua.hpp>

#include "slb/manager.h"

namespace SLB {

/* Pushes a new SLB table whose other names are looked up below root. */
void pushSlbTable(lua_State *L, Namespace *root);

} // namespace SLB

#endif
