// "Skip_YT_BBT": the two table copies in the two highest good blocks, their
// header and cell pages with the unit codes, the block maps and the checks
// of geometry and work space.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "BBMgr_Skip_YT_BBT.h"
#include "TableTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using tabletest::Bytes;

constexpr unsigned long kId = 0xE3;
constexpr unsigned long kNone = 0xFFFFFFFFul;

Geometry Bus16Words2048(std::uint32_t blocks, std::uint32_t badMax) { return {blocks, 64, 2048, 64, 16, badMax}; }

std::size_t WorkSpaceFor(const Geometry& g) { return 16u * g.PageBytes(); }

bool Parity(std::uint32_t v)
{
    bool p = false;
    for (; v; v >>= 1) p ^= (v & 1u) != 0;
    return p;
}

// The unit code straight from its definition, one data bit at a time.
std::uint16_t RefUnitCode(const std::uint8_t* unit)
{
    std::uint32_t code = 0;
    for (std::uint32_t k = 0; k < 2048; ++k) {
        if (!((unit[k / 8] >> (k % 8)) & 1u)) continue;
        code ^= (k & 0x7FFu) | (((k & 3u) ^ 3u) << 12) | (static_cast<std::uint32_t>(!Parity(k >> 2)) << 15);
    }
    return static_cast<std::uint16_t>(code);
}

void PutCodes(Bytes& page, std::uint32_t main)
{
    for (std::uint32_t m = 0; m < 8; ++m) tabletest::SetLe16(page, main + 2 * m, RefUnitCode(&page[m * main / 8]));
}

// Page `which` (0 BBT0 header, 1 BBT0 cells, 2 BBT1 header, 3 BBT1 cells)
// of a lane with the given bad blocks, built from the format alone.
Bytes ExpectedPage(const Geometry& g, const std::vector<std::uint32_t>& bad, int which)
{
    const std::uint32_t main = g.page_words * g.WordBytes();
    Bytes page(g.PageBytes(), 0xFF);
    if (which % 2 == 0) {
        std::fill(page.begin(), page.begin() + 31, 0x00);
        page[0] = 0x42;
        page[1] = 0x42;
        page[2] = 0x54;
        page[8] = which == 2 ? 1 : 0;
        page[13] = 0x02;
        tabletest::SetLe32(page, 16, static_cast<std::uint32_t>(bad.size()));
    } else {
        for (std::uint32_t b : bad) page[b / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
    }
    PutCodes(page, main);
    return page;
}

// The highest and second-highest good block.
std::pair<std::uint32_t, std::uint32_t> TopGood(const std::vector<std::uint32_t>& bad, std::uint32_t blocks)
{
    std::vector<std::uint32_t> good;
    for (std::uint32_t b = blocks; b-- > 0 && good.size() < 2;)
        if (!skiptest::Contains(bad, b)) good.push_back(b);
    return {good[0], good[1]};
}

constexpr skiptest::CaseFor Case{kId};

BBMgr_YT_BBT& Yt(SchemeHarness& h) { return *static_cast<BBMgr_YT_BBT*>(h.Scheme()); }

TEST(YtBbt, UnitCodeExamples)
{
    SchemeHarness h(Case("codes", Geometry::LargePage2k(16, 2), 1, {}));
    h.Construct();
    struct Bit {
        unsigned byte;
        unsigned bit;
        std::uint16_t code;
    };
    for (const Bit& b : {Bit{0, 0, 0xB000}, Bit{255, 7, 0x07FF}, Bit{1, 0, 0x3008}}) {
        std::vector<unsigned long> data(256 / sizeof(unsigned long), 0);
        auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
        bytes[b.byte] = static_cast<std::uint8_t>(1u << b.bit);
        EXPECT_EQ(RefUnitCode(bytes), b.code);
        std::uint8_t code[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        Yt(h).NAND_m_Ecc1Calculate(data.data(), reinterpret_cast<unsigned long*>(code), 256);
        EXPECT_EQ(tabletest::Le16(code), b.code) << b.byte << "." << b.bit;
        EXPECT_EQ(code[2], 0xEE) << "one code for 256 bytes";
    }
    schemetest::ExpectClean(h);
}

TEST(YtBbt, OnlyPartsWith2048MainWordsArePossible)
{
    for (const Geometry& g : {Geometry::ThisPart(16, 2), Geometry::SmallPage512(16, 2), Geometry::Bus16(16, 2)}) {
        SchemeHarness h(Case("geometry", g, 1, {}));
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Construct(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Not supported NAND GEOMETRY ");
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(Case("2k", Geometry::LargePage2k(16, 2), 1, {}));
    h.Construct();
    EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), 48u);
    schemetest::ExpectClean(h);
}

struct SpaceCase {
    const char* name;
    Geometry geo;
    std::size_t bytes;
    bool enough;
};

// Test output names the case, not its bytes.
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }

class YtBbtWorkSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(YtBbtWorkSpace, MustHoldFourPagesPerSocket)
{
    const SpaceCase& s = GetParam();
    SchemeHarness h(Case(s.name, s.geo, 1, {}));
    h.Host().SetWorkSpaceSize(s.bytes);
    h.Construct();
    if (s.enough) {
        h.Initialize();
    } else {
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 545);
        EXPECT_EQ(e.text, "Work Space not large enough, check Database !!!");
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, YtBbtWorkSpace,
    ::testing::Values(SpaceCase{"exact_8bit", Geometry::LargePage2k(16, 2), 33792, true},
                      SpaceCase{"short_8bit", Geometry::LargePage2k(16, 2), 33791, false},
                      SpaceCase{"none", Geometry::LargePage2k(16, 2), 0, false},
                      // 16-bit parts have pages twice as long.
                      SpaceCase{"8bit_size_on_16bit", Bus16Words2048(16, 2), 33792, false},
                      SpaceCase{"exact_16bit", Bus16Words2048(16, 2), 67584, true}),
    [](const ::testing::TestParamInfo<SpaceCase>& i) { return i.param.name; });

TEST(YtBbt, InitializeSelectsTheTableBlocks)
{
    SchemeHarness h(Case("select", Geometry::LargePage2k(2048, 40), 1, {}));
    h.Host().SetWorkSpaceSize(33792);
    h.Construct();
    h.Initialize();
    const std::vector<std::string> want = {"map 1 block 2047 in", "map 1 block 2046 in"};
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    schemetest::ExpectClean(h);
}

struct PlaceCase {
    const char* name;
    std::vector<std::uint32_t> bad;
    std::uint32_t bbt0;
    std::uint32_t bbt1;
};

// Test output names the case, not its bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class YtBbtPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(YtBbtPlacement, TablesOnTheHighestGoodBlocks)
{
    const PlaceCase& pc = GetParam();
    const Geometry g = Geometry::LargePage2k(2048, 40);
    SchemeHarness h(Case(pc.name, g, 1, {{pc.bad, {}, {}, {}}}));
    h.Host().SetWorkSpaceSize(WorkSpaceFor(g));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(2047)[0], pc.bbt0);
    EXPECT_EQ(h.Translate(2046)[0], pc.bbt1);
    EXPECT_EQ(h.Translate(2047)[1], 2047u);
    EXPECT_EQ(h.Translate(2046)[1], 2046u);
    for (int which = 0; which < 4; ++which) {
        const unsigned long block = which < 2 ? 2047 : 2046;
        const Bytes got = tabletest::PageFor(h, 0, block, which % 2);
        EXPECT_EQ(tabletest::FirstDiff(got, ExpectedPage(g, pc.bad, which)), -1) << "page " << which;
    }
    // Literal bytes of the header.
    const Bytes head = tabletest::PageFor(h, 0, 2046, 0);
    const Bytes lit = {0x42, 0x42, 0x54, 0x00, 0, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x02, 0x00, 0x00};
    EXPECT_TRUE(std::equal(lit.begin(), lit.end(), head.begin()));
    EXPECT_EQ(tabletest::Le32(&head[16]), pc.bad.size());
    EXPECT_EQ(head[30], 0x00);
    EXPECT_EQ(head[31], 0xFF);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, YtBbtPlacement,
                         ::testing::Values(PlaceCase{"no_bad", {}, 2047, 2046},
                                           PlaceCase{"top_bad", {2047}, 2046, 2045},
                                           PlaceCase{"two_top_bad", {2046, 2047}, 2045, 2044},
                                           PlaceCase{"second_bad", {2046}, 2047, 2045},
                                           PlaceCase{"low_ones", {5, 700}, 2047, 2046}),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return i.param.name; });

TEST(YtBbt, CellsOfTheTopBlockAndEmptyTables)
{
    const Geometry g = Geometry::LargePage2k(2048, 40);
    SchemeHarness h(Case("cells", g, 1, {{{2047}, {}, {}, {}}}));
    h.Host().SetWorkSpaceSize(WorkSpaceFor(g));
    h.Construct();
    h.Initialize();
    h.Detect();
    for (unsigned long block : {2047ul, 2046ul}) {
        const Bytes cells = tabletest::PageFor(h, 0, block, 1);
        EXPECT_EQ(cells[511], 0x3F);
        EXPECT_EQ(std::count(cells.begin(), cells.begin() + 2048, 0xFF), 2047);
        // A lane without bad blocks: every cell good, codes of all-FF units.
        const Bytes none = tabletest::PageFor(h, 1, block, 1);
        EXPECT_TRUE(std::all_of(none.begin(), none.begin() + 2048, [](std::uint8_t b) { return b == 0xFF; }));
        for (std::uint32_t m = 0; m < 8; ++m)
            EXPECT_EQ(tabletest::Le16(&none[2048 + 2 * m]), RefUnitCode(&none[m * 256]));
        EXPECT_TRUE(std::all_of(none.begin() + 2064, none.end(), [](std::uint8_t b) { return b == 0xFF; }));
    }
    schemetest::ExpectClean(h);
}

TEST(YtBbt, BlocksBetweenDataAndTablesHaveNoPhysicalBlock)
{
    const Geometry g = Geometry::LargePage2k(2048, 40);
    SchemeHarness h(Case("gap", g, 1, {{{3, 10}, {}, {2000}, {}}}));
    h.Host().SetWorkSpaceSize(WorkSpaceFor(g));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 2048u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 2048u);
    for (unsigned long k : {2008ul, 2020ul, 2045ul})
        for (unsigned long p : h.Translate(k)) EXPECT_EQ(p, kNone) << k;
    EXPECT_EQ(h.Translate(2007)[0], 2009u);
    EXPECT_EQ(h.Translate(2007)[2], 2008u);
    EXPECT_EQ(h.Translate(3)[0], 4u);
    EXPECT_EQ(h.Translate(9)[0], 11u);
    schemetest::ExpectClean(h);
}

TEST(YtBbt, WholeDeviceProgrammedWithBothTables)
{
    const Geometry g = Geometry::LargePage2k(48, 6);
    const SchemeCase c = Case("job", g, 48, {{{}, {47}, {46, 47, 2}, {9, 20, 30, 45}}});
    SchemeHarness h(c);
    h.Host().SetWorkSpaceSize(WorkSpaceFor(g));
    h.Run();
    ASSERT_EQ(h.Host().LanesInJob(), 0xFu);
    for (int lane = 0; lane < 4; ++lane) {
        const auto [b0, b1] = TopGood(c.bad[lane], 48);
        EXPECT_EQ(h.ProgrammedAt(lane, 47), b0);
        EXPECT_EQ(h.ProgrammedAt(lane, 46), b1);
        for (int which = 0; which < 4; ++which) {
            const Bytes got = tabletest::Programmed(h, lane, which < 2 ? b0 : b1, which % 2);
            EXPECT_EQ(tabletest::FirstDiff(got, ExpectedPage(g, c.bad[lane], which)), -1)
                << "lane " << lane << " page " << which;
        }
        // The rest of the table blocks is image data.
        EXPECT_EQ(tabletest::Programmed(h, lane, b0, 2), h.ImagePage(47, 2));
        for (std::uint32_t k = 0; k < 42; ++k)
            EXPECT_EQ(h.ProgrammedAt(lane, k), skiptest::NthGoodFrom(c.bad[lane], 0, k));
        // Logical 42 to 45 lie nowhere.
        for (std::uint32_t k = 42; k < 46; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1);
    }
    schemetest::ExpectClean(h);
}

TEST(YtBbt, SixteenBitPartTablesByteForByte)
{
    const Geometry g = Bus16Words2048(24, 4);
    const SchemeCase c = Case("bus16", g, 24, {{{1, 23}, {}, {}, {}}});
    SchemeHarness h(c);
    h.Host().SetWorkSpaceSize(WorkSpaceFor(g));
    h.Run();
    const auto [b0, b1] = TopGood(c.bad[0], 24);
    EXPECT_EQ(b0, 22u);
    EXPECT_EQ(b1, 21u);
    for (int which = 0; which < 4; ++which) {
        const Bytes got = tabletest::Programmed(h, 0, which < 2 ? b0 : b1, which % 2);
        EXPECT_EQ(tabletest::FirstDiff(got, ExpectedPage(g, c.bad[0], which)), -1) << which;
    }
    schemetest::ExpectClean(h);
}

TEST(YtBbt, UpwardMapReachingTheTablesFailsTheSocket)
{
    // 48 blocks, at most 6 bad: logical 0-41 are data. With 5 or 6 bad
    // blocks below them, logical 41 would land on a table block.
    const Geometry g = Geometry::LargePage2k(48, 6);
    const SchemeCase c = Case("full", g, 48, {{{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5}, {1, 2, 3, 4}, {}}});
    SchemeHarness h(c);
    h.Host().SetWorkSpaceSize(WorkSpaceFor(g));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xCu);
    const auto& log = h.Host().JobLog();
    EXPECT_TRUE(skiptest::LogHas(log, "Not enough good blocks for the bad block tables on Skt4"));
    EXPECT_TRUE(skiptest::LogHas(log, "Not enough good blocks for the bad block tables on Skt3"));
    ASSERT_EQ(h.Host().FailReports().size(), 2u);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 0x1u);
    EXPECT_EQ(h.Host().FailReports()[1].mask, 0x2u);
    // Four bad blocks still leave room: data up to 45, tables on 47 and 46.
    EXPECT_EQ(h.ProgrammedAt(2, 41), 45);
    EXPECT_EQ(h.ProgrammedAt(2, 47), 47);
    EXPECT_EQ(h.ProgrammedAt(2, 46), 46);
    schemetest::ExpectClean(h);
}

TEST(YtBbt, NoSocketLeftAfterTheTableCheck)
{
    const Geometry g = Geometry::LargePage2k(24, 3);
    SchemeHarness h(Case("last", g, 24, {{{}, {}, {}, {4, 5, 6}}}, 0x8));
    h.Host().SetWorkSpaceSize(WorkSpaceFor(g));
    h.Run();
    EXPECT_TRUE(h.DetectResult());
    schemetest::ExpectClean(h);
}

TEST(YtBbt, RandomBadBlocksKeepTheInvariants)
{
    const auto prepare = [](SchemeHarness& h) { h.Host().SetWorkSpaceSize(WorkSpaceFor(h.Case().geo)); };
    const auto check = [](SchemeHarness& h) {
        const Geometry& g = h.Case().geo;
        for (int lane = 0; lane < 4; ++lane) {
            if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
            const auto& bad = h.Case().bad[lane];
            const auto [b0, b1] = TopGood(bad, g.dev_blocks);
            ASSERT_EQ(h.ProgrammedAt(lane, g.dev_blocks - 1), b0) << h.Case().name;
            ASSERT_EQ(h.ProgrammedAt(lane, g.dev_blocks - 2), b1) << h.Case().name;
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, b0, 1), ExpectedPage(g, bad, 1)), -1);
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, b1, 0), ExpectedPage(g, bad, 2)), -1);
        }
    };
    tabletest::RandomInvariants("2k", Case("", Geometry::LargePage2k(32, 5), 32, {}), 8, prepare, check);
    tabletest::RandomInvariants("bus16", Case("", Bus16Words2048(20, 3), 20, {}), 4, prepare, check);
}

}  // namespace
