#include "BBMgr_Skip_iMX51_2Kpage.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "BBSchemeRegistry.h"
#include "CellTable.h"
#include "ImxNfcBbt.h"
#include "ImxNfcBch.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_iMX51_2Kpage";

BB_SCHEME_REGISTER(BBMgr_Skip_iMX51_2Kpage, 65, 0xC5, "Skip_iMX51_2Kpage")

namespace {

const char* const kPartitionNumber = "SMP Partition Number";

static_assert(BBMgr_Skip_iMX51_2Kpage::kCellBytes == codes::CellTableBytes(BBMgr_Skip_iMX51_2Kpage::kMaxBlocks));
static_assert(BBMgr_Skip_iMX51_2Kpage::kParityAt == imx51bch4::kDataBytes);
static_assert(BBMgr_Skip_iMX51_2Kpage::kPatternAt == imxbbt::kPatternAt);
static_assert(imxbbt::TableFits(BBMgr_Skip_iMX51_2Kpage::kMaxBlocks, BBMgr_Skip_iMX51_2Kpage::kTablePageBytes));

}  // namespace

void BBMgr_Skip_iMX51_2Kpage::ReadMarkOffset()
{
    m_bad_blk_mark_offset = 0;
    unsigned long offset = 0;
    if (m_flashapi_p->SettingValueGet("Bad Block Marker Offset", &offset))
        m_bad_blk_mark_offset = static_cast<std::uint32_t>(offset);
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage()
{
    dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
    SchemeHostFree(m_flashapi_p, m_table);
    for (auto*& map : m_map) SchemeHostFree(m_flashapi_p, map);
}

void BBMgr_Skip_iMX51_2Kpage::ParseBlockNum(unsigned long block, unsigned long& byte, unsigned long& mask)
{
    byte = block / 4;
    mask = codes::kBbtCellClearMask[block % 4];
}

void BBMgr_Skip_iMX51_2Kpage::Initialize()
{
    BadBlockMgr::Initialize();
    ReadPartitions();
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    }
    CheckLayout();

    if (!m_map[0]) {
        for (auto*& map : m_map)
            map = static_cast<std::uint32_t*>(
                SchemeHostAlloc(m_flashapi_p, sizeof(std::uint32_t) * m_dev_blocks, kSrc, __LINE__));
        ResetMaps();
    }
    SelectBlocks();
    if (!m_table)
        m_table = static_cast<unsigned char*>(
            SchemeHostAlloc(m_flashapi_p, std::size_t{kLaneTableBytes} * MAX_SOCKET_NUM, kSrc, __LINE__));
    // The lists are empty here: every lane starts with the table of a device
    // without bad blocks.
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) BuildTables(lane);
}

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions()
{
    unsigned long count = 0;
    SFValueGetPrivate(kPartitionNumber, &count, __LINE__, kSrc);
    if (count < 1 || count > kMaxPartitions) {
        char text[80];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kPartitionNumber);
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, text);
    }
    // Settings are byte addresses of the main area; C bytes a block.
    const std::uint64_t c = std::uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes;
    if (c == 0) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    m_partitions = static_cast<std::uint32_t>(count);
    for (std::uint32_t n = 0; n < m_partitions; ++n) {
        unsigned long start = 0;
        unsigned long end = 0;
        unsigned long length = 0;
        char name[48];
        std::snprintf(name, sizeof name, "SMP Partition %u Start", static_cast<unsigned>(n + 1));
        SFValueGetPrivate(name, &start, __LINE__, kSrc);
        std::snprintf(name, sizeof name, "SMP Partition %u End", static_cast<unsigned>(n + 1));
        SFValueGetPrivate(name, &end, __LINE__, kSrc);
        std::snprintf(name, sizeof name, "SMP Partition %u Length", static_cast<unsigned>(n + 1));
        SFValueGetPrivate(name, &length, __LINE__, kSrc);
        Partition& p = m_part[n];
        p.start = static_cast<std::int64_t>(std::uint64_t{start} / c);
        // End + 1 of all ones wraps to 0 in the 32-bit address: end -1.
        p.end = static_cast<std::int64_t>(((std::uint64_t{end} + 1) & 0xFFFFFFFFu) / c) - 1;
        p.length = static_cast<std::int64_t>((std::uint64_t{length} + c - 1) / c);
        if (p.end >= static_cast<std::int64_t>(m_dev_blocks))
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Partition End Address exceeds device size.");
    }
}

void BBMgr_Skip_iMX51_2Kpage::CheckLayout() const
{
    if (m_dev_blocks < 2 || m_dev_blocks > kMaxBlocks)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "The bad block table covers devices of 2 to 2048 blocks.");
    // With B bad blocks a lane's logical N - B - 2 may land on block N - 2.
    const std::int64_t firstUnsafe = static_cast<std::int64_t>(m_dev_blocks) - m_blk_bad_max - 2;
    for (std::uint32_t n = 0; n < m_partitions; ++n) {
        const Partition& p = m_part[n];
        if (p.length == 0 || p.start + p.length - 1 < firstUnsafe) continue;
        char text[96];
        std::snprintf(text, sizeof text, "SMP Partition %u data reach the bad block table blocks.",
                      static_cast<unsigned>(n + 1));
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, text);
    }
}

void BBMgr_Skip_iMX51_2Kpage::SelectBlocks() const
{
    const std::int64_t n = m_dev_blocks;
    auto set = [this](std::int64_t from, std::int64_t to, int on) {
        for (std::int64_t k = from; k <= to; ++k) m_flashapi_p->BlockSelectSet(1, static_cast<unsigned long>(k), on);
    };
    std::int64_t handled = -1;
    for (std::uint32_t i = 0; i < m_partitions; ++i) {
        const Partition& p = m_part[i];
        const std::int64_t dataEnd = p.start + p.length - 1;   // below N - B - 2 (CheckLayout)
        set(p.start, dataEnd, 1);
        set(p.start + p.length, p.end, 0);
        // The highest block any partition handled, so that a table listed
        // out of order never has its tail switch out another's data.
        handled = std::max({handled, dataEnd, p.end});
    }
    // The tail, and every block that may land on a table block, switched out.
    const std::int64_t firstUnsafe = std::max<std::int64_t>(n - m_blk_bad_max - 2, 0);
    set(std::min(handled + 1, firstUnsafe), n - 3, 0);
    set(n - 2, n - 1, 1);
    m_flashapi_p->BlockSelectCommit();
}

void BBMgr_Skip_iMX51_2Kpage::ResetMaps()
{
    for (auto* map : m_map) {
        std::fill(map, map + m_dev_blocks, kNoBlock);
        // The tables sit on the same blocks of every device.
        map[m_dev_blocks - 2] = m_dev_blocks - 2;
        map[m_dev_blocks - 1] = m_dev_blocks - 1;
    }
}

void BBMgr_Skip_iMX51_2Kpage::MapLanes()
{
    ResetMaps();
    const std::uint32_t mapped = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t k = 0; k < mapped; ++k) {
            const std::uint64_t p = SkipRuleTranslate(m_bad_blk_list[lane], listed, k, 0);
            if (p >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
            // Logical N - B - 2 and N - B - 1 are never selected; on the
            // table blocks they stay unmapped.
            if (p + 2 < m_dev_blocks) m_map[lane][k] = static_cast<std::uint32_t>(p);
        }
    }
}

void BBMgr_Skip_iMX51_2Kpage::BuildTables(int lane)
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = ListedInList(lane);
    for (const bool mirror : {true, false}) {
        unsigned char* page = TablePage(lane, mirror);
        imxbbt::BuildPage(std::span<std::uint8_t>(page, kTablePageBytes),
                          mirror ? codes::BbtCopy::Mirror : codes::BbtCopy::Main);
        for (std::uint32_t i = 0; i < listed; ++i) {
            if (list[i].bad_blk >= m_dev_blocks) continue;
            unsigned long byte = 0;
            unsigned long mask = 0;
            ParseBlockNum(list[i].bad_blk, byte, mask);
            page[byte] &= static_cast<unsigned char>(mask);
        }
        // A 16-bit controller sees the bytes pairwise swapped; the code
        // covers them as it sees them.
        if (m_dev_word_size == 2) BBMgr_SwapEndian(page, kTablePageBytes, nullptr, 16);
        ECC_Skip_iMX51_8BYTE(page, page + kParityAt);
    }
}

bool BBMgr_Skip_iMX51_2Kpage::FailLanesWithBadTableBlocks()
{
    const unsigned active = ActiveLaneMask();
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane))) continue;
        const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t i = 0; i < listed; ++i) {
            if (!TableBlock(list[i].bad_blk)) continue;
            char text[96];
            std::snprintf(text, sizeof text, "Bad block table block %u is bad on Skt%d",
                          static_cast<unsigned>(list[i].bad_blk), static_cast<int>(SocketNumChange(lane + 1)));
            if (ReportLane(lane, text)) noneLeft = true;
            break;
        }
    }
    return noneLeft;
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapLanes();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) BuildTables(lane);
    return FailLanesWithBadTableBlocks();
}

std::uint32_t BBMgr_Skip_iMX51_2Kpage::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        physical[lane] = m_map[lane] && logical < m_dev_blocks ? m_map[lane][logical] : kNoBlock;
}

int BBMgr_Skip_iMX51_2Kpage::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                         unsigned char** data, ImagePageInfo& window)
{
    if (!TableBlock(block) || page >= m_pages_per_blk || !m_table)
        return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page == 0) {
        // Table pages need no image bytes: built whether or not the host's
        // window holds the block.
        const bool mirror = block == m_dev_blocks - 2;
        const unsigned active = ActiveLaneMask();
        mode = DATA_MODE_PER_SOCKET;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
            data[lane] = (active & (1u << lane)) ? TablePage(lane, mirror) : nullptr;
        return 0;
    }
    if (block < m_img_blocks) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // A table block past the image: its other pages stay erased.
    mode = DATA_MODE_SHARED;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) data[lane] = nullptr;
    return 0;
}

unsigned char* BBMgr_Skip_iMX51_2Kpage::PageDataGetRead(unsigned long block, unsigned long page,
                                                        unsigned char*& dest, ImagePageInfo& window)
{
    dest = nullptr;
    // Past the image there is no room in the host's image for the page.
    if (block >= m_img_blocks) return nullptr;
    unsigned long physical[MAX_SOCKET_NUM];
    BlockNumTranslate(block, physical);
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        if ((active & (1u << lane)) && physical[lane] >= m_dev_blocks) return nullptr;
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}
