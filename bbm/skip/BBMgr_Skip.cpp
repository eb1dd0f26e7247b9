#include "BBMgr_Skip.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

// The same class serves three catalogue entries.
BB_SCHEME_REGISTER(BBMgr_Skip, 2, 0x1, "Skip Bad Blocks")
BB_SCHEME_REGISTER(BBMgr_Skip, 62, 0xB5, "Skip with Atmel BBM Largepage")
BB_SCHEME_REGISTER(BBMgr_Skip, 124, 0x116, "Skip With 3 ByteECC")

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }
