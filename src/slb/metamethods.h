/* Handlers shared by every class metatable. */
#ifndef QM_SLB_METAMETHODS_H
#define QM_SLB_METAMETHODS_H

#include <lua.hpp>

namespace SLB {

int gcHandler(lua_State *L);
int eqHandler(lua_State *L);
int newindexHandler(lua_State *L); /* upvalue 1: the ClassInfo */
int tostringHandler(lua_State *L);
int callHandler(lua_State *L); /* upvalue 1: the ClassInfo */

} // namespace SLB

#endif
