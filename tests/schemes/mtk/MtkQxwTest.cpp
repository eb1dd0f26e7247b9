// "QXW NAND Training" through the scheme harness: a small layout written
// out by hand (replacements, next block, bit mask, table, both table
// copies, top blocks moved down by a bad one) on this part's page, on 2 KB
// pages and on a 16-bit bus, the spare code against the bit-serial
// reference, the selection, the refused settings, a table overflow, the
// blocks between the user area and the table blocks, and invariants over
// random bad blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "MtkTestUtil.h"
#include "QxwTestUtil.h"

namespace mtktest {
namespace {

using qxwtest::kQxw;
using qxwtest::LaneRef;

// 32 blocks, S = 6: replacement area 24 ... 29, table blocks 30 and 31,
// 24 user blocks, B = 3. Six pages: 0 next block, 3 mask, 4 table.
constexpr std::uint32_t kD = 32, kS = 6, kB = 3, kU = 24;

Geometry Part6(std::uint32_t blocks = kD) { return {blocks, 6, 4096, 224, 8, kS}; }
Geometry K2x6(std::uint32_t blocks = kD) { return {blocks, 6, 2048, 64, 8, kS}; }
Geometry Bus16x6(std::uint32_t blocks = kD) { return {blocks, 6, 1024, 32, 16, kS}; }

SchemeCase CaseQxw(const std::string& name, const Geometry& g, std::array<std::vector<std::uint32_t>, 4> bad = {},
                   unsigned long S = kS, unsigned long B = kB, std::uint32_t imageBlocks = 0)
{
    SchemeCase c = schemetest::MakeCase(name, kQxw, g, imageBlocks ? imageBlocks : g.dev_blocks, std::move(bad));
    c.settings = qxwtest::Settings(S, B);
    return c;
}

// What a lane's two table blocks must hold, page by page.
void ExpectTableBlocks(SchemeHarness& h, int lane, const LaneRef& l)
{
    const Geometry& g = h.Case().geo;
    const std::uint32_t D = g.dev_blocks;
    const std::uint32_t mainBytes = g.page_words * g.WordBytes();
    for (auto [logical, phys] : {std::pair{D - 1, l.t0}, std::pair{D - 2, l.t1}}) {
        ASSERT_EQ(h.ProgrammedAt(lane, logical), phys) << "lane " << lane << " logical " << logical;
        for (std::uint32_t p = 0; p < g.pages_per_blk; ++p)
            ExpectProgrammed(h, lane, phys, p,
                             qxwtest::TablePage(h.ImagePage(logical, p), l, p, mainBytes, g.page_words, g.word_bits == 16),
                             "table block");
    }
}

class QxwWorked : public ::testing::TestWithParam<Geometry> {};

// Lane 0: user blocks 2 and 9 bad (replacement 25 is bad: 24 and 26), 25 in
// the area keeps itself; lane 1: the top block bad, T0 = 30 and T1 = 29;
// lane 2 none; lane 3 three bad user blocks, as many as the 6-byte table
// holds.
TEST_P(QxwWorked, ReplacementsAndTablesAsWorkedOut)
{
    const Geometry g = GetParam();
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{2, 9, 25}, {31}, {}, {5, 6, 7}}};
    SchemeHarness h(CaseQxw("worked", g, bad));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), kD);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), kD);

    // By hand, and against the reference built from the rule.
    const LaneRef l0(kD, kS, kB, bad[0]), l1(kD, kS, kB, bad[1]), l3(kD, kS, kB, bad[3]);
    EXPECT_EQ(l0.repl, (std::map<std::uint32_t, std::uint32_t>{{2, 24}, {9, 26}}));
    EXPECT_EQ(l0.next, 27u);
    EXPECT_EQ(l0.mask, (Bytes{0xFB, 0xFD, 0xFF}));
    EXPECT_EQ(l0.table, (Bytes{0x02, 0x00, 0x09, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(l1.t0, 30u);
    EXPECT_EQ(l1.t1, 29u);
    EXPECT_EQ(l1.next, 24u);
    EXPECT_EQ(l3.mask, (Bytes{0x1F, 0xFF, 0xFF}));
    EXPECT_EQ(l3.table, (Bytes{0x05, 0x00, 0x06, 0x00, 0x07, 0x00}));

    for (int lane = 0; lane < 4; ++lane) {
        const LaneRef l(kD, kS, kB, bad[static_cast<std::size_t>(lane)]);
        for (std::uint32_t k = 0; k < kU; ++k) {
            ASSERT_EQ(h.ProgrammedAt(lane, k), l.Phys(k)) << "lane " << lane << " logical " << k;
            for (std::uint32_t p = 0; p < g.pages_per_blk; ++p)
                ExpectProgrammed(h, lane, l.Phys(k), p, h.ImagePage(k, p), "user block");
        }
        for (std::uint32_t k = kU; k < kD - 2; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << "lane " << lane << " " << k;
        ExpectTableBlocks(h, lane, l);
    }
    // Pages 1 and 2 of the table blocks are the image's.
    ExpectProgrammed(h, 2, 31, 1, h.ImagePage(31, 1), "page 1");
    ExpectProgrammed(h, 2, 30, 2, h.ImagePage(30, 2), "page 2");
    // The blocks between the user area and the table blocks answer
    // themselves and the image's page.
    for (std::uint32_t k = kU; k < kD - 2; ++k)
        for (auto p : h.Translate(k)) EXPECT_EQ(p, k);
    EXPECT_EQ(tabletest::PageFor(h, 0, 26, 0), h.ImagePage(26, 0));
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, 2)) << "lane 0 reads block 2 from its replacement";
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Geometries, QxwWorked, ::testing::Values(Part6(), K2x6(), Bus16x6()),
                         [](const ::testing::TestParamInfo<Geometry>& i) {
                             return i.param.word_bits == 16 ? std::string("bus16")
                                                            : "page_" + std::to_string(i.param.page_words);
                         });

// With the image's two top blocks alike, the two table copies are alike.
TEST(Qxw, BothCopiesAlike)
{
    SchemeHarness h(CaseQxw("copies", Part6(), {{{4}, {}, {}, {}}}));
    Bytes image = h.Host().Image();
    const std::size_t block = static_cast<std::size_t>(Part6().BlockBytes());
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(31 * block), image.begin() + static_cast<std::ptrdiff_t>(32 * block),
              image.begin() + static_cast<std::ptrdiff_t>(30 * block));
    h.Host().SetImage(std::move(image), Part6().PageBytes(), 6);
    h.Run();
    for (std::uint32_t p = 0; p < 6; ++p)
        EXPECT_EQ(tabletest::Programmed(h, 0, 31, p), tabletest::Programmed(h, 0, 30, p)) << "page " << p;
    schemetest::ExpectClean(h);
}

// 512-byte pages: no spare code, the spare bytes stay the image's.
TEST(Qxw, NoSpareCodeOnSmallPages)
{
    const Geometry g{kD, 6, 512, 16, 8, kS};
    SchemeHarness h(CaseQxw("small", g, {{{3}, {}, {}, {}}}));
    h.Run();
    const LaneRef l(kD, kS, kB, {3});
    for (std::uint32_t p : {0u, 3u, 4u}) {
        const Bytes want = qxwtest::TablePage(h.ImagePage(31, p), l, p, 512, 512, false);
        ExpectProgrammed(h, 0, 31, p, want, "small page");
        EXPECT_TRUE(std::equal(want.begin() + 512, want.end(), h.ImagePage(31, p).begin() + 512));
    }
    schemetest::ExpectClean(h);
}

TEST(Qxw, SelectionConsoleAndTraceLines)
{
    SchemeHarness h(CaseQxw("selection", Part6()));
    h.Construct();
    h.Initialize();
    std::vector<std::string> want;
    for (std::uint32_t b = 24; b < 30; ++b) want.push_back("map 1 block " + std::to_string(b) + " out");
    want.push_back("map 1 block 31 in");
    want.push_back("map 1 block 30 in");
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    EXPECT_TRUE(skiptest::ConsoleHas("BBMgr_MTK_QXW::ctor"));
    EXPECT_TRUE(skiptest::ConsoleHas("m_usBBTSize = 6"));
    EXPECT_TRUE(skiptest::ConsoleHas("m_usBitMaskSize = 3"));
    ASSERT_FALSE(h.Detect());
    tabletest::PageFor(h, 0, 31, 3);
    EXPECT_TRUE(skiptest::ConsoleHas("Make BitMaskTable : blk = 31, page = 3"));
    tabletest::PageFor(h, 0, 30, 4);
    EXPECT_TRUE(skiptest::ConsoleHas("Make BadBlkTable : blk = 30, page = 4"));
    schemetest::ExpectClean(h);
    ExpectDtorLines("BBMgr_MTK_QXW: dtor", "BadBlockMgr: dtor");
}

// Four bad user blocks do not fit the 6-byte table (three entries): that
// socket fails with the overflow line, numbered lane + 1; the others go on.
TEST(Qxw, MoreReplacementsThanTheTableHoldsOverflow)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {}, {3, 4, 5, 6}, {1, 2, 3}}};
    SchemeHarness h(CaseQxw("overflow", Part6(), bad));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x4, "Bad block Table overflow : 4 bad blocks on DUT3 \n");
    const LaneRef l3(kD, kS, kB, bad[3]);
    ExpectTableBlocks(h, 3, l3);
    EXPECT_EQ(h.ProgrammedAt(2, 0), -1);
    schemetest::ExpectClean(h);
}

struct RefusedCase {
    const char* name;
    Geometry geo;
    unsigned long S, B;
    std::uint32_t imageBlocks;
    const char* text;
};

TEST(Qxw, InconsistentSettingsAreRefused)
{
    const RefusedCase cases[] = {
        {"image beyond device", Part6(), kS, kB, kD + 1, "Image blks exceed device blks"},
        {"area beyond device", Part6(), 31, 4, kD, "RBA area exceeds device size."},
        {"area wraps", Part6(), 0xFFFFFFFF, kB, kD, "RBA area exceeds device size."},
        {"area beyond image", Part6(), 20, kB, 21, "RBA area exceeds device size."},
        {"area from block 0", Part6(), 30, kB, kD, "UBA start block is in RBA area."},
        {"mask short of the user blocks", Part6(), kS, 2, kD, "Unexpected setting for Bit Mask Table Size"},
        {"mask beyond the main area", Part6(), kS, 4097, kD, "Unexpected setting for Bit Mask Table Size"},
        {"table pages beyond the block", Geometry{kD, 4, 512, 16, 8, kS}, kS, kB, kD,
         "Unexpected setting for Bad Block Table Size"},
    };
    for (const RefusedCase& rc : cases) {
        SchemeHarness h(CaseQxw(rc.name, rc.geo, {}, rc.S, rc.B, rc.imageBlocks));
        h.Construct();
        const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << rc.name;
        EXPECT_EQ(e.text, rc.text) << rc.name;
    }
    SchemeCase c = CaseQxw("missing", Part6());
    c.settings = {{"Bit Mask Table Size", kB}};
    SchemeHarness h(c);
    h.Construct();
    const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Missing parameter: Bad Block Table Size");
}

// A smaller image leaves blocks from U up to the area; a bad one there is
// replaced, its bit lies past the mask and is not set.
TEST(Qxw, BadBlockPastTheMaskIsReplacedWithoutABit)
{
    SchemeHarness h(CaseQxw("past mask", Part6(), {{{20}, {}, {}, {}}}, kS, 2, 24));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(20)[0], 20u) << "block 20 is no user block of a 16-block user area";
    EXPECT_EQ(h.Translate(15)[0], 15u);
    schemetest::ExpectClean(h);
}

TEST(Qxw, InvariantsOverRandomBadBlocks)
{
    for (const Geometry& g : {Part6(), Bus16x6()}) {
        tabletest::RandomInvariants("random", CaseQxw("random", g), 24, {}, [&](SchemeHarness& h) {
            for (int lane = 0; lane < 4; ++lane) {
                if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
                const LaneRef l(kD, kS, kB, h.Case().bad[static_cast<std::size_t>(lane)]);
                for (std::uint32_t k = 0; k < kU; ++k)
                    EXPECT_EQ(h.ProgrammedAt(lane, k), l.Phys(k)) << h.Case().name << " lane " << lane << " " << k;
                ExpectTableBlocks(h, lane, l);
            }
        });
    }
}

}  // namespace
}  // namespace mtktest
