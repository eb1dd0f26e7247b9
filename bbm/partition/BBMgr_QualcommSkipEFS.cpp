#include "BBMgr_QualcommSkipEFS.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_QualcommSkipEFS, 49, 0x2B, "Qualcomm MSM EFS Skip")

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

bool BBMgr_QualcommSkipEFS::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        char text[128];
        if (PaddingShort(lane, text, sizeof text) && FailLane(lane, text)) noneLeft = true;
    }
    if (!noneLeft) MapBlocks();
    return noneLeft;
}
