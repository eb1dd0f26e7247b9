#include "VorNoMapScheme.h"

#include <cstdio>

#include "ReserveArea.h"
#include "ose.h"

static const char* const kSrc = "bbm\\VorNoMapScheme";

void VorNoMapScheme::SetUp()
{
    for (const VorBootArea& row : kVorBootAreas) {
        if (row.mainWords != m_mainarea_words || row.pagesPerBlock != m_pages_per_blk) continue;
        m_dwBootBlocks = row.blocks;
        m_dwReserveBlocks = row.reserve;
        break;
    }
    // A device smaller than the boot area would get replacements past its
    // last block.
    if (m_dwBootBlocks == 0 || m_dev_blocks < m_dwBootBlocks)
        m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, "Device with these parameters is not found in table");
    m_dwAllowedBad = m_dwReserveBlocks;
    for (auto& map : m_map) {
        map = static_cast<std::uint32_t*>(heap_alloc_shared_mem(sizeof(std::uint32_t) * m_dwBootBlocks));
        if (!map) {
            // The destructor does not run for a constructor that raises.
            FreeMaps();
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
        }
        for (std::uint32_t j = 0; j < m_dwBootBlocks; ++j) map[j] = j;
    }
}

VorNoMapScheme::~VorNoMapScheme() { FreeMaps(); }

void VorNoMapScheme::FreeMaps()
{
    for (auto& map : m_map) {
        if (map) heap_free_shared_mem(map);
        map = nullptr;
    }
}

void VorNoMapScheme::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_style.bootAreaLimit) {
        unsigned long allowed = m_dwAllowedBad;
        if (m_flashapi_p->SettingValueGet(kAllowedSetting, &allowed))
            m_dwAllowedBad = static_cast<std::uint32_t>(allowed);
    }
    SwitchOutOfProgramming(m_flashapi_p, m_dwBootBlocks - m_dwReserveBlocks, m_dev_blocks);
}

std::uint32_t VorNoMapScheme::NumBlocksProgGet()
{
    const std::uint32_t user = m_dwBootBlocks - m_dwReserveBlocks;
    return m_img_blocks < user ? m_img_blocks : user;
}

std::uint32_t VorNoMapScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void VorNoMapScheme::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    // Blocks past the boot area have no entry; they stay where they are.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        physical[i] = logical < m_dwBootBlocks && m_map[i] ? m_map[i][logical] : logical;
}

bool VorNoMapScheme::LaneOverLimit(int lane, bool* noneLeft)
{
    const int skt = static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1));
    char text[120];
    if (m_style.bootAreaLimit) {
        std::uint32_t c = 0;
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t k = 0; k < listed; ++k) c += m_bad_blk_list[lane][k].bad_blk < m_dwBootBlocks;
        if (c <= m_dwAllowedBad) return false;
        std::snprintf(text, sizeof text, "Too many bad blocks in Boot Storage Area of SKT%d (%lu bad blks)", skt,
                      static_cast<unsigned long>(c));
    } else {
        const std::uint32_t n = m_bad_blk_listed[lane];
        if (n <= m_dwReserveBlocks) return false;
        std::snprintf(text, sizeof text, "Too many bad blocks in SKT%d (%lu bad blks)", skt,
                      static_cast<unsigned long>(n));
    }
    if (ReportLane(lane, text)) *noneLeft = true;
    return true;
}

void VorNoMapScheme::BuildMap(int lane, bool inJob)
{
    std::uint32_t* map = m_map[lane];
    if (!map) return;
    for (std::uint32_t j = 0; j < m_dwBootBlocks; ++j) map[j] = j;
    const std::uint32_t user = m_dwBootBlocks - m_dwReserveBlocks;
    const std::uint32_t listed = ListedInList(lane);
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    ReserveWalk reserve(list, listed, static_cast<std::int64_t>(m_dwBootBlocks) - 1, ReserveWalk::Down);
    for (std::uint32_t k = 0; k < listed; ++k) {
        const std::uint32_t bad = list[k].bad_blk;
        if (bad >= user) continue;
        const std::int64_t r = reserve.Next();
        if (r < static_cast<std::int64_t>(user)) {
            if (inJob) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, "Too many bad blocks in Device");
            return;
        }
        map[bad] = static_cast<std::uint32_t>(r);
    }
}

bool VorNoMapScheme::BadBlocksReadNotify()
{
    bool noneLeft = BadBlockMgr::BadBlocksReadNotify();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        // A socket the base check failed is reported once, by it; a socket
        // failed either way needs no map it could end the job with.
        const bool active = (ActiveLaneMask() & (1u << lane)) != 0;
        const bool failed = active && LaneOverLimit(lane, &noneLeft);
        const bool inJob = !failed && (ActiveLaneMask() & (1u << lane)) != 0;
        BuildMap(lane, inJob);
    }
    return noneLeft;
}
