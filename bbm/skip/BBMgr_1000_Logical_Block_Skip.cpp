#include "BBMgr_1000_Logical_Block_Skip.h"

#include <cstdio>

#include "BBSchemeRegistry.h"

static const char* const kSrc = "bbm\\BBMgr_1000_Logical_Block_Skip";

BB_SCHEME_REGISTER(BBMgr_1000_Logical_Block_Skip, 12, 0x15, "1000 Logical Block Skip")

const ZoneSkipStyle BBMgr_1000_Logical_Block_Skip::kStyle = {"BBMgr_1000_Logical_Block_Skip", true};

void BBMgr_1000_Logical_Block_Skip::ReadMarkerOffsetOption()
{
    unsigned long value = 0;
    if (m_flashapi_p && m_flashapi_p->SettingValueGet("Bad Block Marker Offset", &value) && value == 1) {
        if (m_page_size != 2048)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Invalid setting for \"BB Marker Offset\"");
        m_bad_blk_mark_offset = 53;
    }
}

unsigned BBMgr_1000_Logical_Block_Skip::ZoneLimitCheck(bool* noneLeft)
{
    unsigned failed = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        for (std::uint32_t z = 0; z < m_num_zones; ++z) {
            const std::uint32_t n = BadInZone(i, z);
            if (n <= kZoneBadMax) continue;
            // This message numbers the lane from 1, not by socket.
            char text[96];
            std::snprintf(text, sizeof text, "Too many bad blocks in DUT%d (Zone %lu: %lu blks)", i + 1,
                          static_cast<unsigned long>(z), static_cast<unsigned long>(n));
            if (ReportLane(i, text)) *noneLeft = true;
            failed |= 1u << i;
            break;
        }
    }
    return failed;
}
