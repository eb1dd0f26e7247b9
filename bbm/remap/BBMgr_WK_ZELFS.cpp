#include "BBMgr_WK_ZELFS.h"

#include <algorithm>
#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ReserveArea.h"
#include "ZelfsMapTable.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_WK_ZELFS";

BB_SCHEME_REGISTER(BBMgr_WK_ZELFS, 81, 0xD6, "MTK_MTD_MP")

BBMgr_WK_ZELFS::BBMgr_WK_ZELFS(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                               unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_word_bits,
                  die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size, bb_mark_offset)
{
    dbgprintf("BBMgr_WK_ZELFS: ctor\n");
}

BBMgr_WK_ZELFS::~BBMgr_WK_ZELFS() { dbgprintf("BBMgr_WK_ZELFS: dtor\n"); }

void BBMgr_WK_ZELFS::Initialize()
{
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_WK_ZELFS::Initialize()\n");
    FlashProgAPI* api = m_flashapi_p;
    if (m_page_sz_bytes < zelfs::kTableBytes) m_flashapi_p->ExceptionThrow(552, __LINE__, kSrc, "Not defined spare area.");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_copy1[i].assign(m_page_sz_bytes, 0xFF);
        m_copy2[i].assign(m_page_sz_bytes, 0xFF);
    }
    const std::uint32_t m = m_blk_bad_max;
    if (m > kMaxBadBlocks) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "ERROR: ONLY %lu bad blocks at maximum supported!, but currently m_blk_bad_max = #%lu\n",
                      static_cast<unsigned long>(kMaxBadBlocks), static_cast<unsigned long>(m));
        api->EvtLogPost(line);
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Too many bad block allowed");
    }
    // Both map blocks below the walked blocks' end, rather than numbers
    // that wrapped past it and were never programmed.
    const std::uint32_t n = NumBlocksProgGet();
    if (n < m + kMapBlocks) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Image blks too few for the BBM map blocks");
    m_mapLogical1 = n - m - 1;
    m_mapLogical2 = n - m - 2;
    char line[160];
    std::snprintf(line, sizeof line,
                  "The two sectors(#%lu, #%lu) of sector table are reserved as 'BBM map blocks' and there should be "
                  "empty in your data file\n",
                  static_cast<unsigned long>(m_mapLogical1), static_cast<unsigned long>(m_mapLogical2));
    api->EvtLogPost(line);
    m_rbaStart = m_dev_blocks - m - kMapBlocks;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_Map_PhyBlk_1[i] = m_rbaStart + 1;
        m_Map_PhyBlk_2[i] = m_rbaStart;
    }
    api->BlockSelectSet(1, m_mapLogical1, 1);
    api->BlockSelectSet(1, m_mapLogical2, 1);
    api->BlockSelectCommit();
    // The other logical blocks of the reserved area would land on
    // replacement or bad blocks: they take no image data.
    SwitchOutOfProgramming(api, std::max(m_rbaStart, m_mapLogical1 + 1), n);
}

bool BBMgr_WK_ZELFS::BadBlocksReadNotify()
{
    const bool noneLeft = BadBlockMgr::BadBlocksReadNotify();
    if (noneLeft) return true;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::uint32_t listed = ListedInList(i);
        const std::uint64_t p1 = SkipRuleTranslate(m_bad_blk_list[i], listed, m_rbaStart + 1ull, m_rbaStart);
        const std::uint64_t p2 = SkipRuleTranslate(m_bad_blk_list[i], listed, m_rbaStart, m_rbaStart);
        m_Map_PhyBlk_1[i] = p1 < m_dev_blocks ? static_cast<unsigned long>(p1) : 0xFFFFFFFFul;
        m_Map_PhyBlk_2[i] = p2 < m_dev_blocks ? static_cast<unsigned long>(p2) : 0xFFFFFFFFul;
    }
    dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", static_cast<unsigned>(m_Map_PhyBlk_1[0]),
              static_cast<unsigned>(m_Map_PhyBlk_1[1]), static_cast<unsigned>(m_Map_PhyBlk_1[2]),
              static_cast<unsigned>(m_Map_PhyBlk_1[3]));
    dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", static_cast<unsigned>(m_Map_PhyBlk_2[0]),
              static_cast<unsigned>(m_Map_PhyBlk_2[1]), static_cast<unsigned>(m_Map_PhyBlk_2[2]),
              static_cast<unsigned>(m_Map_PhyBlk_2[3]));
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildMapTables(i);
    return false;
}

void BBMgr_WK_ZELFS::BuildMapTables(int lane)
{
    const std::uint32_t reserved = m_blk_bad_max + kMapBlocks;
    std::uint32_t entries[zelfs::kEntriesPerTable];
    std::fill(std::begin(entries), std::end(entries), zelfs::kNoEntry);
    std::fill(entries, entries + reserved, zelfs::kFree);
    for (unsigned long map : {m_Map_PhyBlk_1[lane], m_Map_PhyBlk_2[lane]})
        if (map >= m_rbaStart && map < m_dev_blocks) entries[map - m_rbaStart] = zelfs::kMapBlock;
    // With at most M listed blocks the M + 2 reserved blocks hold both map
    // blocks below and every replacement above them.
    BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = ListedInList(lane);
    ReserveWalk down(list, listed, static_cast<std::int64_t>(m_dev_blocks) - 1, ReserveWalk::Down);
    for (std::uint32_t e = 0; e < listed; ++e) {
        const std::uint32_t bad = list[e].bad_blk;
        if (bad >= m_rbaStart) {
            list[e].repl_blk = bad;
            entries[bad - m_rbaStart] = zelfs::kBad;
            continue;
        }
        const std::int64_t repl = down.Next();
        list[e].repl_blk = static_cast<std::uint32_t>(repl);
        if (repl >= m_rbaStart) entries[repl - m_rbaStart] = bad;
    }
    m_copy1[lane].assign(m_page_sz_bytes, 0xFF);
    m_copy2[lane].assign(m_page_sz_bytes, 0xFF);
    zelfs::PutMapTable(m_copy1[lane].data(), 1, 0, entries, reserved);
    zelfs::PutMapTable(m_copy2[lane].data(), 0, 0, entries, reserved);
    // The table is a little-endian byte image; a 16-bit bus takes it in
    // words whose two bytes the controller reads the other way round.
    if (m_dev_word_size == 2) {
        BBMgr_SwapEndian(m_copy1[lane].data(), m_page_sz_bytes, nullptr, 16);
        BBMgr_SwapEndian(m_copy2[lane].data(), m_page_sz_bytes, nullptr, 16);
    }
}

void BBMgr_WK_ZELFS::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (logical == m_mapLogical1) {
            physical[i] = m_Map_PhyBlk_1[i];
            continue;
        }
        if (logical == m_mapLogical2) {
            physical[i] = m_Map_PhyBlk_2[i];
            continue;
        }
        std::uint32_t repl = 0;
        physical[i] = ListedReplacement(m_bad_blk_list[i], ListedInList(i), logical, &repl) ? repl : logical;
    }
}

std::uint32_t BBMgr_WK_ZELFS::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks); }
std::uint32_t BBMgr_WK_ZELFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_WK_ZELFS::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || (block != m_mapLogical1 && block != m_mapLogical2)) return rc;
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        data[i] = block == m_mapLogical1 ? m_copy2[i].data() : m_copy1[i].data();
    return rc;
}
