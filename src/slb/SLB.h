/* Our binding kit: native classes offered to Lua scripts. */
#ifndef QM_SLB_SLB_H
#define QM_SLB_SLB_H

#include "slb/class.h"
#include "slb/critical_error.h"
#include "slb/error_handler.h"
#include "slb/lua_call.h"
#include "slb/manager.h"
#include "slb/script.h"
#include "slb/value.h"

#endif
