#include "BBMgr_Ostravel_MultiPartition.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "SkipLanes.h"
#include "ose.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_OstravelMP, BBMgr_Ostravel_MultiPartition, 21, 0x5D, "Ostravel MultiPartition")

namespace {
const char* const kSrc = "bbm\\BBMgr_Ostravel_MultiPartition";
}  // namespace

BBMgr_OstravelMP::~BBMgr_OstravelMP() { dbgprintf("BBMgr_OstravelMP: dtor\n"); }

void BBMgr_OstravelMP::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    struct Required {
        const char* name;
        const char* missing;
        std::uint32_t* value;
    };
    const Required settings[] = {
        {"JVP: BootCode Parition MaxBB", "Missed Special Feature 'JVP: BootCode Parition MaxBB'", &m_dwBootCodeMaxBB},
        {"JVP: Tokens Parition MaxBB", "Missed Special Feature 'JVP: Tokens Parition MaxBB'", &m_dwTokensMaxBB},
        {"JVP: Tokens Parition Physical Block starts", "Missed JVP: Tokens Parition Physical Block starts'",
         &m_dwTokensPhyStartBlock},
        {"JVP: OS Image Parition Physical Block starts", "Missed JVP: OS Image Parition Physical Block starts'",
         &m_dwOSImagePhyStartBlock},
    };
    for (const Required& r : settings) {
        unsigned long v = 0;
        if (!api->SettingValueGet(r.name, &v)) api->ExceptionThrow(553, __LINE__, kSrc, r.missing);
        *r.value = static_cast<std::uint32_t>(v);
    }
    if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock)
        api->ExceptionThrow(553, __LINE__, kSrc, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    if (m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock)
        api->ExceptionThrow(553, __LINE__, kSrc,
                            "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");

    for (std::uint32_t b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
        api->BlockSelectSet(1, b, 0);
    for (std::uint32_t b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
        api->BlockSelectSet(1, b, 0);
    api->BlockSelectCommit();
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(m_dwBootCodeMaxBB),
              static_cast<int>(m_dwTokensMaxBB), static_cast<int>(m_dwTokensPhyStartBlock),
              static_cast<int>(m_dwOSImagePhyStartBlock));
}

bool BBMgr_OstravelMP::InReserve(unsigned long logical) const
{
    const bool r1 = logical >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB && logical < m_dwTokensPhyStartBlock;
    const bool r2 = logical >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB && logical < m_dwOSImagePhyStartBlock;
    return r1 || r2;
}

bool BBMgr_OstravelMP::BadOnAnyLane(std::uint32_t block) const
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t i = 0; i < listed; ++i)
            if (m_bad_blk_list[lane][i].bad_blk == block) return true;
    }
    return false;
}

void BBMgr_OstravelMP::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (InReserve(logical)) {
        std::uint32_t candidate = m_dev_blocks - 1;
        while (candidate > 0 && BadOnAnyLane(candidate)) --candidate;
        if (NumBlocksProgGet() > candidate)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Too many BadBlocks ERROR: Please use another chip to load!");
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = candidate;
        return;
    }
    const std::uint32_t start = logical < m_dwTokensPhyStartBlock    ? 0
                                : logical < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                                     : m_dwOSImagePhyStartBlock;
    std::uint32_t listed[MAX_SOCKET_NUM];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) listed[s] = ListedInList(s);
    if (!SkipRuleAllLanes(m_bad_blk_list, listed, logical, start, m_dev_blocks, physical)) Raise(40, __LINE__, nullptr);
}

std::uint32_t BBMgr_OstravelMP::NumBlocksProgGet()
{
    // The reserve blocks lie inside the logical range, so they add to it.
    const std::int64_t room = static_cast<std::int64_t>(m_dev_blocks) - m_blk_bad_max + m_dwTokensMaxBB +
                              m_dwBootCodeMaxBB;
    if (room < 0) return 0;
    return room < m_img_blocks ? static_cast<std::uint32_t>(room) : m_img_blocks;
}

std::uint32_t BBMgr_OstravelMP::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_OstravelMP::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t boot = 0;
        std::uint32_t tokens = 0;
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t i = 0; i < listed; ++i) {
            const std::uint32_t b = m_bad_blk_list[lane][i].bad_blk;
            // The tokens partition's first block counts against the boot
            // code's reserve.
            if (b <= m_dwTokensPhyStartBlock)
                ++boot;
            else if (b <= m_dwOSImagePhyStartBlock)
                ++tokens;
        }
        char text[96];
        if (boot > m_dwBootCodeMaxBB)
            std::snprintf(text, sizeof text, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                          static_cast<int>(boot), lane);
        else if (tokens > m_dwTokensMaxBB)
            std::snprintf(text, sizeof text, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                          static_cast<int>(tokens), lane);
        else
            continue;
        if (ReportLane(lane, text)) noneLeft = true;
    }
    return noneLeft;
}
