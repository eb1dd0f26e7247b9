#include "BBMgr_QualcommSkipEFS.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_QualcommSkipEFS, 49, 0x2B, "Qualcomm MSM EFS Skip")

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

bool BBMgr_QualcommSkipEFS::BadBlocksReadNotify()
{
    return CheckLanesThenMap([this](int lane, char* text, std::size_t size) { return PaddingShort(lane, text, size); },
                             true);
}
