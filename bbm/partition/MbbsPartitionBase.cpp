#include "MbbsPartitionBase.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "SchemeHostMem.h"

namespace {

constexpr std::uint32_t kUnused = PartitionCore::kUnused;

}  // namespace

MbbsPartitionBase::~MbbsPartitionBase()
{
    for (auto& map : m_dwBlockMap) SchemeHostFree(m_flashapi_p, map);
    for (auto& bad : m_pbBadBlock) SchemeHostFree(m_flashapi_p, bad);
    m_table.Release(m_flashapi_p);
    m_skip.Release(m_flashapi_p);
}

void MbbsPartitionBase::ReadPartitions()
{
    FlashProgAPI* api = m_flashapi_p;
    std::uint64_t prevEnd = 0;  // Start + Size of the partition before
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        static const char* const kField[3] = {"Start", "Length", "Size"};
        unsigned long v[3] = {};
        bool present = true;
        for (int f = 0; f < 3 && present; ++f) {
            char name[64];
            std::snprintf(name, sizeof name, "ALG_MBBS: Partition %u %s", static_cast<unsigned>(n), kField[f]);
            present = api->SettingValueGet(name, &v[f]);
        }
        const std::uint64_t start = present ? v[0] : kUnused;
        const std::uint64_t length = present ? v[1] : kUnused;
        const std::uint64_t size = present ? v[2] : kUnused;
        if (present) {
            if (length > size) api->ExceptionThrow(553, __LINE__, m_src, "Partition size too small for data.");
            // Partition 1 may start inside partition 0.
            if (n >= 2 && start < prevEnd) api->ExceptionThrow(553, __LINE__, m_src, "Partition overlap.");
            // Summed wide: the partition must end on the device.
            if (start + size > m_dev_blocks)
                api->ExceptionThrow(553, __LINE__, m_src, "Partition End Address exceeds device size.");
        }
        prevEnd = start + size;
        const std::uint32_t s = static_cast<std::uint32_t>(start);
        m_table.SetEntry(n, s, present ? static_cast<std::uint32_t>(start + size - 1) : kUnused,
                         static_cast<std::uint32_t>(length));
    }
}

void MbbsPartitionBase::ReadBoundary(int j)
{
    char name[48];
    std::snprintf(name, sizeof name, "ALG_MBBS: BBS %d partition", j);
    unsigned long v = static_cast<unsigned long>(j);
    m_flashapi_p->SettingValueGet(name, &v);
    // A boundary names a partition.
    if (v >= kPartitions) {
        char text[80];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", name);
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, text);
    }
    m_dwBBSPartition[j] = static_cast<std::uint32_t>(v);
    m_flashapi_p->BlockSelectCommit();
}

void MbbsPartitionBase::SelectStepDown() { m_table.SelectStepDown(m_flashapi_p, m_dev_blocks, true, true, true); }

void MbbsPartitionBase::Allocate()
{
    const std::size_t n = m_dev_blocks;
    for (auto& map : m_dwBlockMap)
        if (!map) map = SchemeHostAllocFilled<std::uint32_t>(m_flashapi_p, n * 4, 0xFF, m_src, __LINE__);
    for (auto& bad : m_pbBadBlock)
        if (!bad) bad = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, n, 0, m_src, __LINE__);
    // The skipped partitions only, in their own table.
    for (std::uint32_t k = 0; k < kPartitions; ++k) m_skip.SetEntry(k, kUnused, kUnused, 0);
    m_skip.AllocateMaps(m_flashapi_p, m_dev_blocks, m_src);
}

void MbbsPartitionBase::ResetLane(int lane)
{
    std::memset(m_dwBlockMap[lane], 0xFF, static_cast<std::size_t>(m_dev_blocks) * 4);
    std::memset(m_pbBadBlock[lane], 0, m_dev_blocks);
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = list ? ListedInList(lane) : 0;
    for (std::uint32_t k = 0; k < listed; ++k)
        if (list[k].bad_blk < m_dev_blocks) m_pbBadBlock[lane][list[k].bad_blk] = 1;
}

bool MbbsPartitionBase::LaneBad(int lane, std::uint64_t block) const
{
    return block >= m_dev_blocks || m_pbBadBlock[lane][block] != 0;
}

bool MbbsPartitionBase::FailLane(int lane, std::uint32_t n)
{
    char text[96];
    m_table.FormatShortage(text, sizeof text, lane, n);
    return ReportLane(lane, text);
}

bool MbbsPartitionBase::MapInUnits(int lane, std::uint32_t first, std::uint32_t last, std::uint32_t step,
                                   bool& noneLeft)
{
    std::uint32_t* map = m_dwBlockMap[lane];
    for (std::uint32_t n = first; n <= last && n < kPartitions; ++n) {
        if (!m_table.Used(n)) continue;
        bool usable = false;
        for (std::uint64_t b = m_table.Start(n); b <= m_table.End(n); b += step) {
            // In place and groups: each good block; pairs: both or neither.
            bool unitGood = step == 2 ? !LaneBad(lane, b) && !LaneBad(lane, b + 1) : false;
            for (std::uint64_t k = b; k < b + step; ++k) {
                const bool good = step == 2 ? unitGood : !LaneBad(lane, k);
                if (!good) continue;
                map[k] = static_cast<std::uint32_t>(k);
                usable = true;
            }
        }
        if (!usable) {
            if (FailLane(lane, n)) noneLeft = true;
            return false;
        }
    }
    return true;
}

bool MbbsPartitionBase::MapSkipped(std::uint32_t first)
{
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        const bool skipped = n >= first && m_table.Used(n);
        m_skip.SetEntry(n, skipped ? m_table.Start(n) : kUnused, skipped ? m_table.End(n) : kUnused,
                        skipped ? m_table.Length(n) : 0);
    }
    std::uint32_t listed[MAX_SOCKET_NUM];
    const BB_LIST_ENTRY* lists[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        listed[i] = ListedInList(i);
        lists[i] = m_bad_blk_list[i];
    }
    const bool noneLeft = m_skip.MapLanes(
        lists, listed, m_dev_blocks, PartitionCore::PairRange{},
        [this](int lane, const char* text) { return ReportLane(lane, text); }, m_src);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t* skipMap = m_skip.Map(s);
        if (!skipMap) continue;
        for (std::uint32_t n = first; n < kPartitions; ++n) {
            if (!m_skip.Used(n)) continue;
            for (std::uint32_t k = m_skip.Start(n); k <= m_skip.End(n); ++k) {
                // Reserve blocks may land past the device; they get no data.
                const std::uint32_t p = skipMap[k];
                m_dwBlockMap[s][k] = p < m_dev_blocks ? p : kNoBlock;
            }
        }
    }
    return noneLeft;
}

void MbbsPartitionBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        physical[s] = m_dwBlockMap[s] && logical < m_dev_blocks ? m_dwBlockMap[s][logical] : kNoBlock;
}

std::uint32_t MbbsPartitionBase::NumBlocksProgGet() { return m_dev_blocks; }

bool MbbsPartitionBase::BBMDisturbBlankCheck() { return true; }

int MbbsPartitionBase::MappedPageData(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                      ImagePageInfo& window)
{
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    unsigned long phys[MAX_SOCKET_NUM];
    BlockNumTranslate(block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (phys[s] != kNoBlock) continue;
        data[s] = nullptr;
        mode = DATA_MODE_PER_SOCKET;
    }
    return r;
}

unsigned char* MbbsPartitionBase::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                                 ImagePageInfo& window)
{
    dest = nullptr;
    if (block >= m_dev_blocks || m_table.EntryOf(static_cast<std::uint32_t>(block)) < 0) return nullptr;
    unsigned long phys[MAX_SOCKET_NUM];
    BlockNumTranslate(block, phys);
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && phys[s] == kNoBlock) return nullptr;
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}
