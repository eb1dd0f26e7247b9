// The scheme styles of bad-block detection on both bus widths, through the
// engine on simulated devices: a table page read back byte for byte from
// literal device contents, and a page check whose masks compare whole words
// (an 8-bit part's upper data lines are not its data and never compared).
#include <cstring>
#include <string>

#include "BBSchemeRegistry.h"
#include "EngineFixture.h"
#include "SixteenBitPart.h"

namespace enginetest {
namespace {

constexpr unsigned long kTableSchemeId = 0x7E60;
constexpr unsigned long kCheckSchemeId = 0x7E61;

// A scheme of one-to-one blocks that learns the bad-block table in a
// scheme style and hands it over after the pass.
class LearningScheme : public BBMgr_None {
public:
    using BBMgr_None::BBMgr_None;
    int BB_InitialHandleBBMark() override
    {
        m_table.assign(m_dev_blocks, 0);
        return 1;
    }
    bool BB_GetBadBlockInfo(unsigned char* table) override
    {
        std::memcpy(table, m_table.data(), m_table.size());
        return true;
    }

protected:
    std::vector<unsigned char> m_table;   // bit i: bad in lane i
};

// ------------------------------------------------------------ table style

// The test scheme's table page, as bytes from the page's start:
//   0..3   "TBL1"
//   4      n, the number of bad blocks
//   5..    n block numbers, 16-bit big-endian
constexpr char kTableSig[4] = {'T', 'B', 'L', '1'};
constexpr std::size_t kCountAt = 4;
constexpr std::size_t kBlocksAt = 5;
constexpr int kTableBlock = 1;
constexpr int kTablePage = 3;

// Reads the table from each lane's buffer through BBTable_Flexmemcpy, as
// the table-style schemes do; a lane without the pattern has no table.
class TableBytesScheme : public LearningScheme {
public:
    using LearningScheme::LearningScheme;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<TableBytesScheme>(p); }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override
    {
        m_found = 0;
        return LearningScheme::BB_InitialHandleBBMark();
    }
    int BB_TableGetNumPages() override { return 1; }
    int BB_TableQueryPage(int, int& block, int& page) override
    {
        block = kTableBlock;
        page = kTablePage;
        return 1;
    }
    int BB_TableAnalyzeResult(int, unsigned short** data) override
    {
        std::vector<unsigned char> bytes(m_page_sz_bytes, 0);
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            if (!((ActiveLaneMask() >> lane) & 1)) continue;
            BBTable_Flexmemcpy(bytes.data(), reinterpret_cast<unsigned char*>(data[lane]), 0, 0);
            if (std::memcmp(bytes.data(), kTableSig, sizeof kTableSig) != 0) continue;
            m_found |= 1u << lane;
            for (unsigned k = 0; k < bytes[kCountAt]; ++k) {
                const unsigned b = (bytes[kBlocksAt + 2 * k] << 8) | bytes[kBlocksAt + 2 * k + 1];
                if (b < m_dev_blocks) m_table[b] |= static_cast<unsigned char>(1u << lane);
            }
        }
        return 0;   // the one page is read
    }
    bool BB_GetBadBlockInfo(unsigned char* table) override
    {
        return m_found == ActiveLaneMask() && LearningScheme::BB_GetBadBlockInfo(table);
    }

private:
    unsigned m_found = 0;   // lanes whose page holds a table
};

BB_SCHEME_REGISTER(TableBytesScheme, BBSchemeRegistry::POSITION_LAST, kTableSchemeId, "Table bytes test scheme");

// ------------------------------------------------------- page-check style

// Where and against what the page-check scheme compares whole words.
struct CheckConfig {
    std::vector<std::uint32_t> words;   // compared with mask 0x0000
    unsigned short expected = 0x00FF;
};
CheckConfig g_check;

struct CheckLog {
    unsigned otherMismatches = 0;       // lanes that differed on any other word
};
CheckLog g_checkLog;

// Checks page 0 of every block in the manner of schemes that compare a few
// whole words: expected 0x00FF and mask 0x00FF (the high half compared)
// everywhere, mask 0x0000 at the checked words. A lane is bad in a block
// when every checked word differs.
class WordCheckScheme : public LearningScheme {
public:
    using LearningScheme::LearningScheme;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<WordCheckScheme>(p); }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_MarkQueryPage(int, int, int& page, unsigned short* expected, unsigned short* mask) override
    {
        page = 0;
        for (std::uint32_t w = 0; w < m_full_page_size; ++w) {
            expected[w] = 0x00FF;
            mask[w] = 0x00FF;
        }
        for (std::uint32_t w : g_check.words) {
            expected[w] = g_check.expected;
            mask[w] = 0x0000;
        }
        return 1;
    }
    std::uint16_t BB_MarkAnalyzePageResult(int, int block, unsigned short* result) override
    {
        unsigned bad = 0xF;
        for (std::uint32_t w : g_check.words) bad &= result[w];
        for (std::uint32_t w = 0; w < m_full_page_size; ++w)
            if (!IsChecked(w)) g_checkLog.otherMismatches |= result[w];
        m_table[static_cast<std::size_t>(block)] = static_cast<unsigned char>(bad);
        return 0;
    }

private:
    static bool IsChecked(std::uint32_t w)
    {
        for (std::uint32_t c : g_check.words)
            if (c == w) return true;
        return false;
    }
};

BB_SCHEME_REGISTER(WordCheckScheme, BBSchemeRegistry::POSITION_LAST, kCheckSchemeId, "Word check test scheme");

// ---------------------------------------------------------------- fixture

class SchemeStyleWidthTest : public EngineTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_check = CheckConfig{};
        g_checkLog = CheckLog{};
    }

    // The part on 32 blocks, or a 16-bit small-page part of 16 blocks of
    // 32 pages of 256 + 8 words.
    void UseWidth(unsigned width)
    {
        if (width == 8) {
            UseSmallDevices(32);
            return;
        }
        UseSixteenBitSmallPage(parms, nand, board, 16);
    }

    // Stores bytes from the start of a page as the engine would have
    // programmed them: one a word on an 8-bit part; two a word on a 16-bit
    // part, the first in the high half (the bus order of page bytes).
    void PutBytes(int lane, std::uint32_t row, const std::vector<std::uint8_t>& bytes)
    {
        if (GetParam() == 8) {
            for (std::size_t i = 0; i < bytes.size(); ++i)
                Dev(lane).SetWord(row, static_cast<std::uint32_t>(i), bytes[i]);
            return;
        }
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            const std::uint8_t low = i + 1 < bytes.size() ? bytes[i + 1] : 0xFF;
            Dev(lane).SetWord(row, static_cast<std::uint32_t>(i / 2), static_cast<std::uint16_t>((bytes[i] << 8) | low));
        }
    }

    // Powers up and expects this power-up table (block, lanes bad) with no
    // socket failed.
    void PowerUpExpecting(const std::vector<std::pair<std::uint32_t, unsigned char>>& bad)
    {
        CreateCustom();
        PowerUp();
        std::vector<unsigned char> expected(nand.dwBlocks, 0);
        for (const auto& [block, lanes] : bad) expected[block] = lanes;
        EXPECT_EQ(std::vector<unsigned char>(engine->m_PrimaryBadBlockInfo_p,
                                             engine->m_PrimaryBadBlockInfo_p + nand.dwBlocks),
                  expected);
        EXPECT_TRUE(host.FailReports().empty());
    }
};

TEST_P(SchemeStyleWidthTest, TablePageReadsBackByteForByte)
{
    UseWidth(GetParam());
    host.SetSetting("Bad block handling type", kTableSchemeId);
    host.SetSetting("bad block detection", 1);
    const std::vector<std::vector<std::uint8_t>> pages = {
        {'T', 'B', 'L', '1', 2, 0x00, 0x05, 0x00, 0x0E},
        {'T', 'B', 'L', '1', 0},
        {'T', 'B', 'L', '1', 1, 0x00, 0x0B},
        {'T', 'B', 'L', '1', 3, 0x00, 0x02, 0x00, 0x05, 0x00, 0x0F},
    };
    for (int lane = 0; lane < 4; ++lane)
        PutBytes(lane, Row(kTableBlock, kTablePage), pages[static_cast<std::size_t>(lane)]);
    Dev(1).MarkFactoryBad(6, 0);   // the table, not the factory marks, decides
    PowerUpExpecting({{2, 0x8}, {5, 0x9}, {11, 0x4}, {14, 0x1}, {15, 0x8}});
    EXPECT_TRUE(LogHas("Skt4 bad blocks= < 2> 5, 14,"));
    EXPECT_TRUE(LogHas("Skt3 bad blocks= < 0>"));
    EXPECT_TRUE(LogHas("Skt1 bad blocks= < 3> 2, 5, 15,"));
}

// The same blocks come out bad on both widths: on an 8-bit part a checked
// word compares the device's byte (its low half) with 0xFF, on a 16-bit part
// the whole word with 0xFFFF.
TEST_P(SchemeStyleWidthTest, PageCheckWithWholeWordMasks)
{
    const bool bus8 = GetParam() == 8;
    UseWidth(GetParam());
    host.SetSetting("Bad block handling type", kCheckSchemeId);
    host.SetSetting("bad block detection", 1);
    g_check.words = bus8 ? std::vector<std::uint32_t>{512, 517, 2048} : std::vector<std::uint32_t>{10, 13, 200};
    g_check.expected = bus8 ? 0x00FF : 0xFFFF;
    const auto& w = g_check.words;
    auto poke = [&](int lane, std::uint32_t block, std::uint32_t word, std::uint16_t v) {
        Dev(lane).SetWord(Row(block, 0), word, v);
    };
    for (std::uint32_t c : w) poke(0, 4, c, 0x0000);                 // bad
    poke(1, 4, w[2], 0x0000);                                         // one word: good
    for (std::uint32_t c : w) poke(2, 7, c, bus8 ? 0xF0 : 0x00FF);    // bad (16-bit: high half programmed)
    for (std::uint32_t c : w) poke(3, 9, c, bus8 ? 0x00 : 0xFF00);    // bad
    poke(3, 10, 100, 0x0000);                                         // no checked word: good
    poke(3, 10, w[0], 0x0000);
    PowerUpExpecting({{4, 0x1}, {7, 0x4}, {9, 0x8}});
    // Mask 0x00FF leaves a word's high half compared with 0x00: an 8-bit
    // part has no such half, a 16-bit part's erased words differ there.
    EXPECT_EQ(g_checkLog.otherMismatches, bus8 ? 0x0u : 0xFu);
}

INSTANTIATE_TEST_SUITE_P(BusWidths, SchemeStyleWidthTest, ::testing::Values(8u, 16u),
                         [](const ::testing::TestParamInfo<unsigned>& i) {
                             return i.param == 8 ? std::string("EightBit") : std::string("SixteenBit");
                         });

}  // namespace
}  // namespace enginetest
