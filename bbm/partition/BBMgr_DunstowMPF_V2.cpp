/*
 * Adds a valid-page count to the Dunstow layout, so that the tail of a partition's last data block
 * is left unprogrammed. ReadMoreSettings loads the counts that PageDataGet later compares with
 * each requested page.
 */
#include "BBMgr_DunstowMPF_V2.h"

#include <cstdio>

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_DunstowMPF_V2, 89, 0xDD, "Dunstow Multiple Partition V2 style")

const QmpCopyStyle BBMgr_DunstowMPF_V2::kStyle = {"BBMgr_DunstowMPF_V2",   "bbm\\BBMgr_DunstowMPF_V2",
                                                  "QMP Partition",         PartitionCore::kShortageDut,
                                                  false,                   QmpCopyStyle::kFixed64,
                                                  QmpCopyStyle::kAlways};

void BBMgr_DunstowMPF_V2::ReadMoreSettings()
{
    // Counting stops at the first unused partition, so a used one behind a gap gets no count.
    m_dwUsedPartitions = 0;
    while (m_dwUsedPartitions < kPartitions && m_core.Used(m_dwUsedPartitions)) ++m_dwUsedPartitions;
    for (std::uint32_t n = kFirstCounted; n < m_dwUsedPartitions; ++n) {
        char name[48];
        std::snprintf(name, sizeof name, "QMP Partition %u validpagecnt", static_cast<unsigned>(n + 1));
        unsigned long v = 0;
        SFValueGetPrivate(name, &v, static_cast<unsigned short>(__LINE__), m_src);
        m_dwPartitionValidPages[n] = static_cast<std::uint32_t>(v);
    }
}

int BBMgr_DunstowMPF_V2::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                     ImagePageInfo& window)
{
    mode = DATA_MODE_SHARED;
    for (std::uint32_t n = kFirstCounted; n < m_dwUsedPartitions; ++n) {
        const std::uint32_t length = m_core.Length(n);
        if (length == 0 || block != static_cast<std::uint64_t>(m_core.Start(n)) + length - 1) continue;
        // Signed: a count that ends before the last block leaves it all erased.
        const std::int64_t v = static_cast<std::int64_t>(m_dwPartitionValidPages[n]) -
                               static_cast<std::int64_t>(length - 1) * m_pages_per_blk;
        // With length 10, 64 pages per block and a count of 600, v is 600 - 576 = 24, and pages 24
        // .. 63 get null data. A count of 640 gives 64 and drops none; 500 gives -76 and drops the
        // whole block.
        if (v < static_cast<std::int64_t>(page) && page < m_pages_per_blk) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
            return 0;
        }
    }
    return BadBlockMgr::PageDataGet(block, page, mode, data, window);
}
