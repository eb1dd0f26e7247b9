#include "BBMgr_ZoneSkip.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "SkipLanes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_ZoneSkip";

BBMgr_ZoneSkip::BBMgr_ZoneSkip(const ZoneSkipStyle& style, unsigned long dev_blocks, unsigned long img_blocks,
                               unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                               unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                               unsigned long die_start_addr, unsigned long die_img_start_addr,
                               unsigned long die_end_addr, unsigned long die_img_end_addr,
                               unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset),
      m_style(style),
      m_num_zones(0)
{
}

BBMgr_ZoneSkip::~BBMgr_ZoneSkip() { dbgprintf("%s: dtor\n", m_style.className); }

void BBMgr_ZoneSkip::Initialize()
{
    if (m_num_zones == 0)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc,
                                     "Device does not contain the correct number of blocks for this method");
    BadBlockMgr::Initialize();
}

std::uint32_t BBMgr_ZoneSkip::ZoneOf(std::uint64_t logical) const
{
    if (m_style.firstZoneExtraBlock) return logical == 0 ? 0 : static_cast<std::uint32_t>((logical - 1) / kZoneLogical);
    return static_cast<std::uint32_t>(logical / kZoneLogical);
}

std::uint64_t BBMgr_ZoneSkip::SkipNumber(std::uint64_t logical) const
{
    const std::uint64_t z = ZoneOf(logical);
    if (m_style.firstZoneExtraBlock) return z == 0 ? logical : logical + kZoneSpare * z - 1;
    return logical + kZoneSpare * z;
}

void BBMgr_ZoneSkip::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    std::uint32_t listed[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) listed[i] = ListedInList(i);
    const std::uint64_t start = static_cast<std::uint64_t>(ZoneOf(logical)) * kZoneBlocks;
    if (!SkipRuleAllLanes(m_bad_blk_list, listed, SkipNumber(logical), start, m_dev_blocks, physical))
        m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
}

std::uint32_t BBMgr_ZoneSkip::NumBlocksProgGet()
{
    std::uint32_t spare = kZoneSpare * m_num_zones;
    // The first style's zone 0 gives one spare block to its extra logical block.
    if (m_style.firstZoneExtraBlock) spare -= 1;
    const std::uint32_t room = m_dev_blocks - spare;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t BBMgr_ZoneSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

std::uint32_t BBMgr_ZoneSkip::BadInZone(int lane, std::uint32_t zone) const
{
    const std::uint64_t lo = static_cast<std::uint64_t>(zone) * kZoneBlocks;
    const std::uint32_t listed = ListedInList(lane);
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < listed; ++k) {
        const std::uint32_t b = m_bad_blk_list[lane][k].bad_blk;
        if (lo <= b && b < lo + kZoneBlocks) ++n;
    }
    return n;
}

unsigned BBMgr_ZoneSkip::ZoneLimitCheck(bool*) { return 0; }

void BBMgr_ZoneSkip::ZoneOverflowCheck(unsigned failed, bool* noneLeft)
{
    const std::uint32_t offered = NumBlocksProgGet();
    if (offered == 0) return;
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((failed | ~active) & (1u << i)) continue;
        // The skip rule only grows with the logical number, so a zone stays
        // inside itself exactly when its last offered block does.
        for (std::uint32_t z = 0; z <= ZoneOf(offered - 1); ++z) {
            std::uint64_t last = static_cast<std::uint64_t>(kZoneLogical) * z + kZoneLogical - 1;
            if (m_style.firstZoneExtraBlock) last += 1;
            if (last > offered - 1) last = offered - 1;
            const std::uint64_t zoneStart = static_cast<std::uint64_t>(z) * kZoneBlocks;
            const std::uint64_t zoneEnd = zoneStart + kZoneBlocks;
            const std::uint64_t p = SkipRuleTranslate(m_bad_blk_list[i], ListedInList(i), SkipNumber(last), zoneStart);
            // Past the device the translation itself refuses the block.
            if (p < zoneEnd || p >= m_dev_blocks) continue;
            char text[96];
            std::snprintf(text, sizeof text, "Not enough good blocks in Zone %lu on Skt%lu (%lu bad blks)",
                          static_cast<unsigned long>(z), SocketNumChange(i + 1),
                          static_cast<unsigned long>(BadInZone(i, z)));
            if (ReportLane(i, text)) *noneLeft = true;
            break;
        }
    }
}

bool BBMgr_ZoneSkip::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    const unsigned failed = ZoneLimitCheck(&noneLeft);
    ZoneOverflowCheck(failed, &noneLeft);
    return noneLeft;
}
