#include "BBMgr_Varnock_Nav_Skip.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Varnock_Nav_Skip, 39, 0x17, "Varnock Navigation Skip")

BBMgr_Varnock_Nav_Skip::~BBMgr_Varnock_Nav_Skip() { dbgprintf("BBMgr_Varnock_Nav_Skip: dtor\n"); }
