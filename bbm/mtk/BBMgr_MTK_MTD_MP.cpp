#include "BBMgr_MTK_MTD_MP.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "SkipLanes.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MTK_MTD_MP, 80, 0xd5, "MTK_MTD_MP")

static const char* const kSrc = "bbm\\BBMgr_MTK_MTD_MP";

namespace {
// What the host answers for a setting left unset, and the all-ones value:
// neither is a position or a size.
constexpr unsigned long kHostUnset = 0x0FFFFFFFul;
constexpr unsigned long kAllOnes = 0xFFFFFFFFul;

bool ReadBytes(FlashProgAPI* api, const char* name, unsigned long& value)
{
    unsigned long v = 0;
    if (!api->SettingValueGet(name, &v) || v == kHostUnset || v == kAllOnes) return false;
    value = v;
    return true;
}
}  // namespace

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

void BBMgr_MTK_MTD_MP::ReadPartitions()
{
    // Positions and sizes are bytes of main area, spare excluded.
    const std::uint64_t blockBytes = static_cast<std::uint64_t>(m_mainarea_sz_bytes) * m_pages_per_blk;
    for (int i = 0; i < kPartitions; ++i) {
        m_PhysStart[i] = kUnused;
        m_DataSize[i] = 0;
        char name[48];
        unsigned long v = 0;
        std::snprintf(name, sizeof name, "Partition %d Physical Start", i);
        if (ReadBytes(m_flashapi_p, name, v) && blockBytes) m_PhysStart[i] = static_cast<std::uint32_t>(v / blockBytes);
        std::snprintf(name, sizeof name, "Partition %d Data Size", i);
        if (ReadBytes(m_flashapi_p, name, v) && blockBytes) m_DataSize[i] = static_cast<std::uint32_t>(v / blockBytes);
        m_DataStart[i] = i == 0 ? 0 : m_DataStart[i - 1] + m_DataSize[i - 1];
        if (!IsPartitionUsed(i)) continue;
        char line[112];
        std::snprintf(line, sizeof line, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", i,
                      static_cast<int>(m_PhysStart[i]), static_cast<int>(m_DataStart[i]),
                      static_cast<int>(m_DataSize[i]));
        m_flashapi_p->EvtLogPost(line);
    }
}

// Two partitions whose physical ranges overlap would put two image blocks
// on one device block.
void BBMgr_MTK_MTD_MP::CheckOverlaps()
{
    for (int i = 0; i < kPartitions; ++i) {
        if (!IsPartitionUsed(i) || m_DataSize[i] == 0) continue;
        const std::uint64_t a0 = m_PhysStart[i], a1 = a0 + m_DataSize[i];
        for (int j = i + 1; j < kPartitions; ++j) {
            if (!IsPartitionUsed(j) || m_DataSize[j] == 0) continue;
            const std::uint64_t b0 = m_PhysStart[j], b1 = b0 + m_DataSize[j];
            if (a0 < b1 && b0 < a1) {
                char text[80];
                std::snprintf(text, sizeof text, "Partition %d overlaps partition %d.", i, j);
                Raise(553, __LINE__, text);
            }
        }
    }
}

int BBMgr_MTK_MTD_MP::PartitionOf(std::uint64_t b) const
{
    for (int i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && m_DataStart[i] <= b && b - m_DataStart[i] < m_DataSize[i]) return i;
    return -1;
}

void BBMgr_MTK_MTD_MP::SelectBlocks()
{
    const std::uint32_t n = NumBlocksProgGet();
    for (std::uint32_t b = 0; b < n; ++b)
        if (m_flashapi_p->BlockSelectGet(1, b) && PartitionOf(b) < 0) m_flashapi_p->BlockSelectSet(1, b, 0);
    m_flashapi_p->BlockSelectCommit();
}

void BBMgr_MTK_MTD_MP::Initialize()
{
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    ReadPartitions();
    CheckOverlaps();
    SelectBlocks();
    m_flashapi_p->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    m_flashapi_p->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

std::uint32_t BBMgr_MTK_MTD_MP::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

std::uint32_t BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK_MTD_MP::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    const int i = PartitionOf(logical);
    if (i < 0) {
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(logical));
        m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    }
    const std::uint64_t candidate = static_cast<std::uint64_t>(m_PhysStart[i]) + (logical - m_DataStart[i]);
    if (candidate >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    // The skip rule's lower bound is block 0: bad blocks below the
    // partition's start move it too. A result past the device on any lane
    // ends the job.
    std::uint32_t listed[MAX_SOCKET_NUM];
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) listed[lane] = ListedInList(lane);
    if (SkipRuleAllLanes(m_bad_blk_list, listed, candidate, 0, m_dev_blocks, physical)) return;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (physical[lane] < m_dev_blocks) continue;
        dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                  static_cast<int>(logical), lane, static_cast<int>(physical[lane]), static_cast<int>(m_dev_blocks));
        break;
    }
    m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
}
