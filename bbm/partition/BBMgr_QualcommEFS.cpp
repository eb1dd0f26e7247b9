#include "BBMgr_QualcommEFS.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_QualcommEFS, 18, 0x9, "Qualcomm MSM6100 EFS style")

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

bool BBMgr_QualcommEFS::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const int skt = static_cast<int>(SocketNumChange(lane + 1));
        char text[128];
        text[0] = '\0';
        if (Listed(lane, m_dwEFSDeviceStart)) {
            std::snprintf(text, sizeof text, "Device FS Start block is bad on DUT %d.", skt);
        } else {
            PaddingShort(lane, text, sizeof text);
        }
        if (text[0] != '\0' && FailLane(lane, text)) noneLeft = true;
    }
    if (!noneLeft) MapBlocks();
    return noneLeft;
}
