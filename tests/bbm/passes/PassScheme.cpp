/*
 * Registers a test scheme and answers the engine's calls from one shared configuration, which the
 * tests set before a run and reset between cases. For detection, BB_InitialHandleBBMark clears the
 * learned table, the page-check or table callbacks add lane bits to it, and BB_GetBadBlockInfo
 * hands it over or refuses. For programming, the scheme names its pre-programmed blocks and builds
 * the table page from the base class's bad block lists, in the layout that the table reader
 * parses. The checked-block log and clean-up count let tests see which calls were made.
 */
#include "PassScheme.h"

#include <algorithm>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "LM_Phapi.h"
#include "PageBytes.h"

namespace passtest {

namespace {

constexpr BBSchemeInfo kInfo{"Harness pass scheme", kPassSchemeId, "..\\PassScheme", &PassScheme::Construct};
// The call matters for its side effect, registering the scheme; the variable gives it a place to
// run at namespace scope.
const int g_registered = BBSchemeRegistry::Global().Add(&BBSchemeQuery<kInfo>, BBSchemeRegistry::POSITION_LAST);

PassConfig g_config;
std::vector<int> g_checked;
int g_cleanups = 0;

}  // namespace

PassConfig& Config() { return g_config; }
std::vector<int>& CheckedBlocks() { return g_checked; }
int& CleanUps() { return g_cleanups; }

void ResetPassScheme()
{
    (void)g_registered;
    // Assigned in place, so references obtained from Config() stay valid.
    g_config = PassConfig{};
    g_checked.clear();
    g_cleanups = 0;
}

unsigned long PassScheme::NumWordsProgPerPageGet(unsigned long block, unsigned long page)
{
    return g_config.mainOnly ? m_page_size : BBMgr_Skip::NumWordsProgPerPageGet(block, page);
}

int PassScheme::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                            ImagePageInfo& window)
{
    if (block != TableBlock()) return BBMgr_Skip::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::vector<std::uint8_t>& p = m_page[lane];
        // Erased bytes first: pages other than 0 stay 0xFF throughout, as does whatever follows
        // the list on page 0.
        p.assign(m_page_sz_bytes, 0xFF);
        if (page == 0) {
            const std::uint32_t n = ListedInList(lane);
            std::memcpy(p.data() + kMagicAt, kMagic, 4);
            PutLe16(p.data() + kCountAt, n);
            for (std::uint32_t k = 0; k < n; ++k) PutLe16(p.data() + kListAt + 2 * k, m_bad_blk_list[lane][k].bad_blk);
        }
        data[lane] = p.data();
    }
    return 0;
}

int PassScheme::GetNumBlocksPreProg() { return (g_config.preProgTable ? 1 : 0) + (g_config.preProgImageBlock >= 0 ? 1 : 0); }

std::uint32_t PassScheme::GetPreProgBlock(unsigned long index, unsigned long* phys)
{
    // With both kinds on, index 0 is the table and index 1 the image block; with the image block
    // alone, index 0 falls through to it.
    if (index == 0 && g_config.preProgTable) {
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) phys[lane] = TableBlock();
        return m_dev_blocks;   // not an image block: the engine writes it to the last block
    }
    const auto b = static_cast<unsigned long>(g_config.preProgImageBlock);
    BlockNumTranslate(b, phys);
    return static_cast<std::uint32_t>(b);
}

int PassScheme::BB_InitialHandleBBMark()
{
    // Both analyze callbacks only OR bits in, so marks from an earlier detection would survive
    // without this reset.
    m_learned.assign(m_dev_blocks, 0);
    m_noTable = 0;
    return 1;
}

int PassScheme::BB_MarkGetNumPages(int) { return 2; }

// The first spare word of pages 0 and 1 must read erased, all its bits
// compared (mask 0); nothing else is compared.
int PassScheme::BB_MarkQueryPage(int index, int block, int& page, unsigned short* expected, unsigned short* mask)
{
    g_checked.push_back(block);
    page = index;
    std::fill(expected, expected + m_full_page_size, 0xFFFF);
    std::fill(mask, mask + m_full_page_size, 0xFFFF);
    expected[m_page_size] = m_dev_word_bits == 8 ? 0x00FF : 0xFFFF;
    mask[m_page_size] = 0x0000;
    return 1;
}

std::uint16_t PassScheme::BB_MarkAnalyzePageResult(int, int block, unsigned short* result)
{
    // Bit n stands for lane n, so 0x5 means lanes 0 and 2; a mark on either page is enough.
    const unsigned marked = result[m_page_size] & 0xF;
    m_learned[static_cast<std::size_t>(block)] |= static_cast<unsigned char>(marked);
    const unsigned failed = block == g_config.failAtBlock ? 0x1u : 0u;
    // Failed lanes go in the high byte, marked lanes in the low one: lane 0 failing at an unmarked
    // block gives 0x0100.
    return static_cast<std::uint16_t>((failed << 8) | marked);
}

int PassScheme::BB_TableQueryPage(int, int& block, int& page)
{
    // The override moves only the read; PageDataGet still builds the table for the last block.
    block = g_config.tableBlock >= 0 ? g_config.tableBlock : static_cast<int>(TableBlock());
    page = 0;
    return 1;
}

// Each lane's words back to the page's bytes through the framework's
// reader, as a real scheme does: an 8-bit lane's byte is the low half of
// its word, a 16-bit word gives its two bytes high byte first.
int PassScheme::BB_TableAnalyzeResult(int, unsigned short** data)
{
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    std::vector<std::uint8_t> bytes(m_page_sz_bytes);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane))) continue;
        BBTable_Flexmemcpy(bytes.data(), reinterpret_cast<unsigned char*>(data[lane]), m_page_size + m_spare_size, 0);
        const std::uint32_t n = GetLe16(bytes.data() + kCountAt);
        // The count is bounded before the list is read: a 528-byte page admits at most 261
        // entries, since 6 + 2 * 261 = 528.
        if (std::memcmp(bytes.data() + kMagicAt, kMagic, 4) != 0 || kListAt + 2 * n > m_page_sz_bytes) {
            m_noTable |= 1u << lane;
            continue;
        }
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t b = GetLe16(bytes.data() + kListAt + 2 * k);
            if (b < m_dev_blocks) m_learned[b] |= static_cast<unsigned char>(1u << lane);
        }
    }
    return 1;
}

bool PassScheme::BB_GetBadBlockInfo(unsigned char* table)
{
    // Only lanes still in the job count: a missing table on lane 1 (0x2) refuses with lanes 0xF
    // but not with 0xD.
    if (!g_config.infoAnswer || (m_noTable & theLM_Phapi.ActiveDUTMaskGet())) return false;
    std::copy(m_learned.begin(), m_learned.end(), table);
    return true;
}

// The engine's marking record: a count and a list per lane, a page buffer
// and its page count.
int PassScheme::GetBlocksToMarkBad(int* counts, unsigned long** lists, unsigned char* page, int* pages)
{
    if (g_config.markMode == 2) return 2;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        counts[lane] = static_cast<int>(g_config.markBlocks[lane].size());
        // The engine gets pointers into the configuration's own vectors, so these must not change
        // until the clean-up, which therefore has nothing to free.
        lists[lane] = g_config.markBlocks[lane].empty() ? nullptr : g_config.markBlocks[lane].data();
    }
    std::fill(page, page + m_page_sz_bytes, 0x00);
    *pages = 1;
    return g_config.markMode;
}

void PassScheme::CleanUpGetBlocksToMarkBad(int* counts, unsigned long** lists)
{
    ++g_cleanups;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        counts[lane] = 0;
        lists[lane] = nullptr;
    }
}

}  // namespace passtest
