#include "BBMgr_Qualcomm6280EFS.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Qualcomm6280EFS, 40, 0x38, "Qualcomm MSM6280 EFS style")

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

bool BBMgr_Qualcomm6280EFS::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t listed = ListedInList(lane);
        if (listed <= m_dwPaddingBlocks) continue;
        char text[96];
        std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n",
                      static_cast<int>(listed), static_cast<int>(SocketNumChange(lane + 1)));
        if (FailLane(lane, text)) noneLeft = true;
    }
    if (!noneLeft) BBMgr_QualcommEFS::MapBlocks();
    return noneLeft;
}
