#include "BBMgr_QualcommEFS.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_QualcommEFS, 18, 0x9, "Qualcomm MSM6100 EFS style")

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

bool BBMgr_QualcommEFS::BadBlocksReadNotify()
{
    return CheckLanesThenMap(
        [this](int lane, char* text, std::size_t size) {
            if (!Listed(lane, m_dwEFSDeviceStart)) return PaddingShort(lane, text, size);
            std::snprintf(text, size, "Device FS Start block is bad on DUT %d.",
                          static_cast<int>(SocketNumChange(lane + 1)));
            return true;
        },
        false);
}
