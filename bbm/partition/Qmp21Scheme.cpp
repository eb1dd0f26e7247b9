/*
 * Runs a partition layout whose image data starts after a header of whole blocks. Initialize reads
 * and checks the table, allocates the lane maps, builds the mark array and only then changes the
 * block selection. Once the bad blocks are known, BadBlocksReadNotify rebuilds the maps that later
 * translation and page-data calls depend on. The style's firstOneToOne flag ties several steps
 * together: it requires partition 0, adds the block 7 test and switches page data to per-lane
 * delivery.
 */
#include "Qmp21Scheme.h"

#include <cstdio>

#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "ose.h"

// Only the mark array is freed here; the base destructor runs afterwards and releases the maps
// through the core.
Qmp21Scheme::~Qmp21Scheme()
{
    dbgprintf("%s: dtor\n", m_style.className);
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void Qmp21Scheme::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    const char* src = m_style.src;
    unsigned long count = 0;
    SFValueGetPrivate("QMP Max Partitions", &count, static_cast<unsigned short>(__LINE__), src);
    if (count == 0) api->ExceptionThrow(553, __LINE__, src, "Image Error: Number of Partitions set to 0.");
    // The table has room for kMaxPartitions entries.
    if (count > kMaxPartitions) api->ExceptionThrow(553, __LINE__, src, "Unexpected setting for QMP Max Partitions");
    SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, static_cast<unsigned short>(__LINE__), src);
    // Whole blocks, main and spare words of every page.
    const std::uint64_t blockWords = static_cast<std::uint64_t>(m_page_size + m_spare_size) * m_pages_per_blk;
    // The zero test must stand first, or the remainder would divide by zero. With 1024 + 32 words
    // and 64 pages a block is 67584 words, so an offset of 135168 gives 2 blocks and 135169
    // raises.
    if (blockWords == 0 || m_dwDataOffset % blockWords != 0)
        api->ExceptionThrow(553, __LINE__, src, "This algorithm only supports data beginning at a block offset.");
    const std::uint64_t offsetBlocks = m_dwDataOffset / blockWords;
    // An offset at or past the device leaves no room for any data.
    m_core.SetDataOffset(static_cast<std::uint32_t>(offsetBlocks < m_dev_blocks ? offsetBlocks : m_dev_blocks));

    m_core.ReadFixed(*this, api, m_dev_blocks, static_cast<std::uint32_t>(count), src);
    // Partition 0 is mapped whatever its Start says: it must be given.
    if (m_style.firstOneToOne && !m_core.Used(0))
        api->ExceptionThrow(553, __LINE__, src, "Unexpected setting for QMP Partition 0 Start");
    // Every error comes before the first selection change.
    m_core.Check(api, false, src, false);
    m_core.CheckDataInDevice(api, m_dev_blocks, src);
    m_core.AllocateMaps(api, m_dev_blocks, src);
    // An array that already exists is kept, so a repeated Initialize neither leaks it nor builds a
    // second one.
    if (!m_pwSpecialBBmark) BuildMarks();
    m_core.SelectDataOnly(api, m_dev_blocks);
}

void Qmp21Scheme::BuildMarks()
{
    FlashProgAPI* api = m_flashapi_p;
    const unsigned short code = partitionmarks::FactoryMarkCode(api, m_dev_word_size, m_style.src);
    const std::size_t d = m_dev_word_size == 1 && m_page_size == 512 ? 5 : 0;
    // The default stays in place when the setting is absent, and both positions handed to BuildAt
    // are then the same entry.
    unsigned long position = d;
    api->SettingValueGet("BB Mark position", &position);
    std::size_t p = position;
    // The division rounds down, so bytes 10 and 11 both give word 5. The range test in BuildAt
    // sees the halved value: 125 becomes 62 and passes, 126 becomes 63 and raises.
    if (m_dev_word_size == 2 && m_style.halveMarkPosition) p = position / 2;
    m_pwSpecialBBmark = partitionmarks::BuildAt(api, kMarkEntries, kMarkEntries - 1, code, {d, p},
                                                "BB Mark position", m_style.src);
}

bool Qmp21Scheme::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // The result is kept rather than returned at once, because the block 7 reports below must
    // still go out and may themselves empty the job.
    bool noneLeft = MapBlocks();
    if (!m_style.firstOneToOne) return noneLeft;
    // The layout needs block 7 good: once per used partition after the first.
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        bool bad7 = false;
        for (std::uint32_t i = 0; i < ListedInList(lane); ++i)
            bad7 = bad7 || m_bad_blk_list[lane][i].bad_blk == kRequiredGoodBlock;
        if (!bad7) continue;
        char text[64];
        std::snprintf(text, sizeof text, "Block#7 is bad on DUT%d \n",
                      static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
        // ReportLane is called for every used partition from 1 on, even after noneLeft is set;
        // with partitions 0, 1 and 2 used, a lane with a bad block 7 is reported twice.
        for (std::uint32_t n = 1; n < m_core.Count(); ++n)
            if (m_core.Used(n) && ReportLane(lane, text)) noneLeft = true;
    }
    return noneLeft;
}

bool Qmp21Scheme::HasSpecialBBmark() { return true; }

unsigned short* Qmp21Scheme::GetSpecialBBmark() { return m_pwSpecialBBmark; }

int Qmp21Scheme::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& window)
{
    // A one-to-one partition has no substitute for a bad block, so lanes can differ on whether
    // they take data and one shared buffer would not do.
    if (!m_style.firstOneToOne) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return InsideLanesPageDataGet(block, page, mode, data, window);
}

bool Qmp21Scheme::BBMDisturbBlankCheck() { return m_style.firstOneToOne; }
