#include "BBMgr_Skip_BCH24EC.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Skip_BCH24EC, 108, 0xFB, "Skip BCH24-EC")

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
