#include "BBMgr_Qualcomm6280EFS.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Qualcomm6280EFS, 40, 0x38, "Qualcomm MSM6280 EFS style")

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

// Every listed bad block counts against the padding; a bad FS start block
// alone fails nothing.
bool BBMgr_Qualcomm6280EFS::BadBlocksReadNotify()
{
    return CheckLanesThenMap(
        [this](int lane, char* text, std::size_t size) {
            const std::uint32_t listed = ListedInList(lane);
            if (listed <= m_dwPaddingBlocks) return false;
            std::snprintf(text, size, "Reserved block array too small, need:%d blocks on DUT%d \n",
                          static_cast<int>(listed), static_cast<int>(SocketNumChange(lane + 1)));
            return true;
        },
        false);
}
