/*
 * Answers the bad-block scheme's virtual calls from a settings record that a test fills in, and
 * records what was asked in a log the test reads afterwards. Both records are globals, so a test
 * can reach them without holding the scheme object, which is built through the construct function
 * that the registered query hands out. Page checks and table pages both gather bad lanes into one
 * per-block array, which is later copied out as the bad-block table. Settings are read at each
 * call, so reset first, then configure, then run.
 */
#include "TestScheme.h"

#include <cstring>

namespace enginetest {

namespace {

TestSchemeConfig g_config;
TestSchemeLog g_log;

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** out)
{
    switch (code) {
    case BadBlockMgr::BBQ_SCHEME_NAME: *out = const_cast<char*>("Engine test scheme"); return true;
    // The ID itself travels in the pointer value; it must not be dereferenced.
    case BadBlockMgr::BBQ_UNIQUE_ID: *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(kTestSchemeId)); return true;
    case BadBlockMgr::BBQ_FILE_NAME: *out = const_cast<char*>("..\\TestScheme"); return true;
    case BadBlockMgr::BBQ_CONSTRUCT: *out = reinterpret_cast<void*>(&TestScheme::Construct); return true;
    }
    return false;
}

const int g_registered = BadBlockMgr::AddBBScheme(&Query);

}  // namespace

TestSchemeConfig& SchemeConfig() { return g_config; }
TestSchemeLog& SchemeLog() { return g_log; }

void ResetTestScheme()
{
    (void)g_registered;
    g_config = TestSchemeConfig{};
    g_log = TestSchemeLog{};
}

int TestScheme::BB_MarkQueryPage(int, int block, int& page, unsigned short* expected, unsigned short* mask)
{
    g_log.checkedBlocks.push_back(block);
    page = g_config.checkPage;
    for (std::uint32_t w = 0; w < m_full_page_size; ++w) {
        expected[w] = 0xFFFF;
        mask[w] = 0xFFFF;   // not compared
    }
    expected[g_config.checkWord] = g_config.checkExpected;
    mask[g_config.checkWord] = g_config.checkMask;
    return 1;
}

std::uint16_t TestScheme::BB_MarkAnalyzePageResult(int, int block, unsigned short* result)
{
    const unsigned marked = result[g_config.checkWord] & 0xF;
    g_log.markedLanes.push_back(marked);
    // Sized on first use only, so later pages add their lanes to earlier ones instead of wiping
    // them.
    if (m_learned.size() < m_dev_blocks) m_learned.assign(m_dev_blocks, 0);
    m_learned[static_cast<std::size_t>(block)] |= static_cast<unsigned char>(marked);
    // Failing lanes go in the high byte: failLanes 0x2 with marked 0x5 gives 0x0205.
    return static_cast<std::uint16_t>((g_config.failLanes << 8) | marked);
}

int TestScheme::BB_TableQueryPage(int index, int& block, int& page)
{
    block = g_config.tablePages.at(static_cast<std::size_t>(index)).first;
    page = g_config.tablePages.at(static_cast<std::size_t>(index)).second;
    return 1;
}

// Table pages list bad blocks: word 0 of each lane's page is the count,
// the words after it the blocks.
int TestScheme::BB_TableAnalyzeResult(int, unsigned short** data)
{
    if (m_learned.size() < m_dev_blocks) m_learned.assign(m_dev_blocks, 0);
    for (int lane = 0; lane < 4; ++lane) {
        g_log.tableWords[static_cast<std::size_t>(lane)].assign(data[lane], data[lane] + m_full_page_size);
        const unsigned n = data[lane][0] & 0xFF;
        // A count of 2 reads words 1 and 2; the page size bounds a count that is too large.
        for (unsigned k = 1; k <= n && k < m_full_page_size; ++k) {
            // Only the low byte counts, so a table can name blocks 0 to 255.
            const unsigned b = data[lane][k] & 0xFF;
            if (b < m_dev_blocks) m_learned[b] |= static_cast<unsigned char>(1u << lane);
        }
    }
    return g_config.analyzeAnswer;
}

bool TestScheme::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!g_config.infoAnswer) return false;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) table[b] = b < m_learned.size() ? m_learned[b] : 0;
    return true;
}

int TestScheme::ReportBackBadBlock(unsigned char* table)
{
    g_log.reported.assign(table, table + m_dev_blocks);
    return 0;
}

int TestScheme::GetBlocksToMarkBad(int* counts, unsigned long** lists, unsigned char* page, int* pages)
{
    // Mode 2 returns before any output is written.
    if (g_config.markMode == 2) return 2;
    for (int lane = 0; lane < 4; ++lane) {
        auto& blocks = g_config.markBlocks[static_cast<std::size_t>(lane)];
        counts[lane] = static_cast<int>(blocks.size());
        // The lists point into the settings' own vectors, so changing or resetting the settings
        // before cleanup can leave them dangling.
        lists[lane] = blocks.empty() ? nullptr : blocks.data();
    }
    if (!g_config.markPage.empty()) std::memcpy(page, g_config.markPage.data(), g_config.markPage.size());
    *pages = g_config.markPages;
    return g_config.markMode;
}

void TestScheme::CleanUpGetBlocksToMarkBad(int* counts, unsigned long** lists)
{
    // Nothing is freed here, since the settings own the lists.
    ++g_log.cleanups;
    for (int lane = 0; lane < 4; ++lane) {
        counts[lane] = 0;
        lists[lane] = nullptr;
    }
}

}  // namespace enginetest
