#include "BBMgr_Skip_With_ReedSolomonECC.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Skip_With_ReedSolomonECC, 101, 0xF2, "Skip With ReedSolomonECC")

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC()
{
    dbgprintf("BBMgr_Skip_With_ReedSolomonECC: dtor\n");
}

std::uint32_t BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet()
{
    // One block past the skip layout; where that block lies beyond the
    // image the page lookup ends the job (error 40) unless the host leaves
    // it unselected.
    return BBMgr_Skip::NumBlocksProgGet() + 1;
}
