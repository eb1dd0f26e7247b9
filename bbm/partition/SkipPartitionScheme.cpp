#include "SkipPartitionScheme.h"

#include <cstring>

#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "ose.h"

SkipPartitionScheme::~SkipPartitionScheme()
{
    dbgprintf("%s: dtor\n", m_style.className);
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
    // The boot copy lives in the host's work space, which stays the host's.
    m_pbBootBlock = nullptr;
}

void SkipPartitionScheme::ReadPairRange()
{
    unsigned long v = 0;
    m_pairs.on = true;
    m_pairs.first = kPairRangeStart;
    m_pairs.last = kPairRangeEnd;
    if (m_flashapi_p->SettingValueGet("SWP: Special Range Start Block", &v))
        m_pairs.first = static_cast<std::uint32_t>(v);
    if (m_flashapi_p->SettingValueGet("SWP: Special Range End Block", &v)) m_pairs.last = static_cast<std::uint32_t>(v);
    if ((m_pairs.last - m_pairs.first + 1) & 1u)
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_style.src, "The special Range must have even number of blocks!");
}

void SkipPartitionScheme::FetchBootBlock()
{
    FlashProgAPI* api = m_flashapi_p;
    const std::uint64_t need = static_cast<std::uint64_t>(m_pages_per_blk) * m_dwPageBytes;
    unsigned char* space = nullptr;
    const unsigned long room = api->WorkSpaceGet(&space);
    if (!space || room < need)
        api->ExceptionThrow(553, __LINE__, m_style.src, "Not enough work space for the boot block copy.");
    // The host may hand back its own buffer instead of filling ours.
    unsigned char* got = space;
    const unsigned long bytes = api->ImageDataGet(0, &got, static_cast<unsigned long>(need));
    if (!got || bytes < need)
        api->ExceptionThrow(553, __LINE__, m_style.src, "Image too short for the boot block copy.");
    if (got != space) std::memmove(space, got, static_cast<std::size_t>(need));
    m_pbBootBlock = space;
}

void SkipPartitionScheme::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    const char* src = m_style.src;
    if (m_style.pairRange) ReadPairRange();
    m_core.ReadCounted(*this, api, m_dev_blocks, m_pages_per_blk, m_style.zeroPartitions, src);
    // Partition 0's last block stays free of the boot copies.
    if (m_style.bootCopy) m_core.SetLength(0, m_core.Size(0) - 1);
    // Every error comes before the first selection change.
    m_core.Check(api, true, src);
    if (m_style.bootCopy && !m_pbBootBlock) FetchBootBlock();
    m_core.AllocateMaps(api, m_dev_blocks, src);
    if (m_style.markArray && !m_pwSpecialBBmark)
        m_pwSpecialBBmark = partitionmarks::BuildFromSettings(api, kMarkEntries, m_dev_word_size, m_page_size, src);
    if (m_style.bootCopy) {
        for (std::uint32_t b = m_core.Start(0); b < m_core.End(0); ++b) api->BlockSelectSet(1, b, 1);
        api->BlockSelectSet(1, m_core.End(0), 0);
    }
    m_core.SelectReserveThenOutside(api, m_dev_blocks, m_style.reserveFrom, m_style.outsideStep);
}

int SkipPartitionScheme::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                     ImagePageInfo& window)
{
    // With every block outside the partitions' data switched out, the
    // image window serves all sockets alike.
    if (m_style.outsideStep) return BadBlockMgr::PageDataGet(block, page, mode, data, window);

    // Blocks outside the partitions (and partition 0's reserve) may still be
    // selected: a lane is given data only where its map lies inside the
    // block's partition.
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    const auto k = static_cast<std::uint32_t>(block);
    if (!(m_style.bootCopy && m_core.EntryOf(k) == 0)) return InsideLanesPageDataGet(block, page, mode, data, window);
    const unsigned inside = m_core.InsideLaneMask(k);
    if (!inside) return 0;
    if (page >= m_pages_per_blk || !m_pbBootBlock) Raise(40, __LINE__, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (inside & (1u << s)) data[s] = m_pbBootBlock + page * m_page_sz_bytes;
    return 0;
}

bool SkipPartitionScheme::HasSpecialBBmark() { return m_style.markArray; }

unsigned short* SkipPartitionScheme::GetSpecialBBmark() { return m_style.markArray ? m_pwSpecialBBmark : nullptr; }
