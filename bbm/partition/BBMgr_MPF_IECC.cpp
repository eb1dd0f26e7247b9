#include "BBMgr_MPF_IECC.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"

BB_SCHEME_REGISTER(BBMgr_MPF_IECC, 112, 0x101, "MPF IECC")

const PartitionLayout BBMgr_MPF_IECC::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageDut};

BBMgr_MPF_IECC::~BBMgr_MPF_IECC() { SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark); }

void BBMgr_MPF_IECC::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    unsigned long v = 1;
    api->SettingValueGet("Debug Messages in Eventlog", &v);
    m_dwDebugLevel = static_cast<std::uint32_t>(v);
    v = 0;
    api->SettingValueGet("Internal ECC Starting Block #", &v);
    m_dwIntEccStartBlock = static_cast<std::uint32_t>(v);
    char line[128];
    std::snprintf(line, sizeof line, "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d", __DATE__,
                  __TIME__, static_cast<int>(m_dwIntEccStartBlock), static_cast<int>(m_dwDebugLevel));
    api->EvtLogPost(line);

    BadBlockMgr::Initialize();
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    // Every error comes before the first selection change.
    m_core.CheckStrict(api, m_dev_blocks, m_src);
    m_dwUsedPartitions = m_core.UsedPrefix();
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        api->ExceptionThrow(553, __LINE__, m_src, "device data width specified nither 16 nor 8!?");
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    if (!m_pwSpecialBBmark)
        m_pwSpecialBBmark =
            partitionmarks::BuildFromSettings(api, kMarkEntries, m_dev_word_size, m_page_size, m_src, true);
    m_core.SelectAllOutDataIn(api, m_dev_blocks);
}

void BBMgr_MPF_IECC::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(552, __LINE__, m_src, "Wrong Block # Passed In");
    m_core.Translate(logical, physical);
}

std::uint32_t BBMgr_MPF_IECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_MPF_IECC::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    FlashProgAPI* api = m_flashapi_p;
    const unsigned active = ActiveLaneMask();
    for (int lane = MAX_SOCKET_NUM; lane-- > 0;)
        if (active & (1u << lane))
            for (std::uint32_t n = 0; n < m_dwUsedPartitions; ++n) m_core.PostPartitionTable(api, lane, n);
    for (int lane = MAX_SOCKET_NUM; lane-- > 0;)
        m_core.PostMappedBlocks(api, lane, m_bad_blk_list[lane], ListedInList(lane));
    return noneLeft;
}

bool BBMgr_MPF_IECC::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_MPF_IECC::GetSpecialBBmark() { return m_pwSpecialBBmark; }

BadBlockMgr::BBMARK_STYLE_E BBMgr_MPF_IECC::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_MPF_IECC::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || index >= kTablePages || m_dev_blocks < static_cast<std::uint32_t>(kTablePages)) return 0;
    block = static_cast<int>(m_dev_blocks) - kTablePages + index;
    page = 0;
    return 1;
}

bool BBMgr_MPF_IECC::QueryExpOnChipECCState(int block)
{
    return static_cast<std::uint32_t>(block) >= m_dwIntEccStartBlock;
}
