#include "BBMgr_1000_Logical_Block_Skip.h"

#include <cstdio>

#include "BBSchemeRegistry.h"

static const char* const kSrc = "bbm\\BBMgr_1000_Logical_Block_Skip";

BB_SCHEME_REGISTER(BBMgr_1000_Logical_Block_Skip, 12, 0x15, "1000 Logical Block Skip")

const ZoneSkipStyle BBMgr_1000_Logical_Block_Skip::kStyle = {"BBMgr_1000_Logical_Block_Skip", true};

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(
    unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk, unsigned long blk_bad_max,
    unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
    unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
    unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_ZoneSkip(kStyle, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset)
{
    SetZones();
    // Large-page parts whose factory mark sits at spare word 53.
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
