// "MTK Android Nand Writer 6516" through the scheme harness: the skip
// layout with the table block on the last device block, its mark, 0xFF and
// list pages byte for byte on this part's page, on 2 KB pages and on a
// 16-bit bus, the mark position setting, a second device set, the lanes
// whose layout cannot take the table, and invariants over random bad
// blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MtkTestUtil.h"

namespace mtktest {
namespace {

constexpr unsigned long k6516 = 0xee;
const char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
static_assert(sizeof kMark == 41, "40 characters and the zero");

// Eight pages a block: mark pages 0, 1, 6, 4; list page 7; 0xFF pages 2, 3, 5.
Geometry Part8(std::uint32_t blocks, std::uint32_t badMax = 3) { return {blocks, 8, 4096, 224, 8, badMax}; }
Geometry K2x8(std::uint32_t blocks, std::uint32_t badMax = 3) { return {blocks, 8, 2048, 64, 8, badMax}; }
Geometry Bus16x8(std::uint32_t blocks, std::uint32_t badMax = 3) { return {blocks, 8, 1024, 32, 16, badMax}; }

SchemeCase Case6516(const std::string& name, const Geometry& g, std::array<std::vector<std::uint32_t>, 4> bad = {},
                    unsigned lanes = 0xF)
{
    SchemeCase c = schemetest::MakeCase(name, k6516, g, g.dev_blocks, std::move(bad), lanes);
    // The table block stays on the last block even when that one is bad.
    for (auto& allowed : c.badMayHoldData) allowed = {g.dev_blocks - 1};
    return c;
}

void SwapPairs(Bytes& b, std::size_t n)
{
    for (std::size_t i = 0; i < n && i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
}

Bytes MarkPage(const Geometry& g, std::uint32_t sparePos)
{
    Bytes p(g.PageBytes(), 0xFF);
    std::copy(kMark, kMark + sizeof kMark, p.begin());
    p[g.page_words * g.WordBytes() + sparePos] = 0x00;
    if (g.word_bits == 16) SwapPairs(p, 42);
    return p;
}

Bytes ListPage(const Geometry& g, std::vector<std::uint32_t> bad)
{
    std::sort(bad.begin(), bad.end());
    Bytes p(g.PageBytes(), 0x00);
    for (std::size_t k = 0; k < bad.size(); ++k)
        for (int i = 0; i < 4; ++i) p[4 * k + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bad[k] >> (24 - 8 * i));
    if (g.word_bits == 16) SwapPairs(p, p.size());
    return p;
}

enum class PageKind { Mark, List, Ff };
PageKind KindOf(std::uint32_t page)
{
    if (page == 7) return PageKind::List;
    if (page == 0 || page == 1 || page == 6 || page == 4) return PageKind::Mark;
    return PageKind::Ff;
}

struct GeoCase {
    const char* name;
    Geometry geo;
    unsigned long markSetting;   // 0: absent
    std::uint32_t sparePos;      // spare byte of the zero
};

class Mtk6516Worked : public ::testing::TestWithParam<GeoCase> {};

// Lane 0 two bad data blocks, lane 1 none, lane 2 a bad last block, lane 3
// two bad blocks at the start. 24 blocks, at most 3 bad: 21 data blocks,
// the table block is logical 21.
TEST_P(Mtk6516Worked, SkipLayoutAndTablePagesOnTheLastBlock)
{
    const GeoCase& gc = GetParam();
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{10, 3}, {}, {23}, {1, 2}}};
    SchemeCase c = Case6516(gc.name, gc.geo, bad);
    if (gc.markSetting) c.settings.push_back({"BB: mark position", gc.markSetting});
    SchemeHarness h(c);
    h.Run();
    ASSERT_EQ(h.Scheme()->NumBlocksProgGet(), 22u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 22u);
    EXPECT_TRUE(h.Host().FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const auto& b = bad[static_cast<std::size_t>(lane)];
        for (std::uint32_t k = 0; k < 21; ++k) {
            ASSERT_EQ(h.ProgrammedAt(lane, k), Good(b, 0, k)) << "lane " << lane << " logical " << k;
            for (std::uint32_t p = 0; p < gc.geo.pages_per_blk; ++p)
                ExpectProgrammed(h, lane, Good(b, 0, k), p, h.ImagePage(k, p), "data");
        }
        ASSERT_EQ(h.ProgrammedAt(lane, 21), 23) << "lane " << lane;
        for (std::uint32_t p = 0; p < gc.geo.pages_per_blk; ++p) {
            const PageKind kind = KindOf(p);
            const Bytes want = kind == PageKind::Mark ? MarkPage(gc.geo, gc.sparePos)
                               : kind == PageKind::List ? ListPage(gc.geo, b)
                                                        : Bytes(gc.geo.PageBytes(), 0xFF);
            ExpectProgrammed(h, lane, 23, p, want, "table block");
        }
    }
    // Only mapped blocks are erased: lane 1 maps nothing to 21 and 22.
    EXPECT_TRUE(h.Scheme()->NeedBBMStyleErase());
    EXPECT_EQ(h.Device(1).blocks.count(21), 0u);
    EXPECT_EQ(h.Device(1).blocks.count(22), 0u);
    EXPECT_EQ(h.Device(1).blocks.at(23).erases, 1u);
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, 21));
    schemetest::ExpectClean(h);
}

const GeoCase kGeos[] = {
    {"this_part_position_3", Part8(24), 3, 6},
    {"this_part_unset_position", Part8(24), 0x0FFFFFFF, 48},
    {"this_part_absent_position", Part8(24), 0, 0},
    {"page_2k_unset_position", K2x8(24), 0x0FFFFFFF, 48},
    {"bus16_unset_position", Bus16x8(24), 0x0FFFFFFF, 48},
};

INSTANTIATE_TEST_SUITE_P(Geometries, Mtk6516Worked, ::testing::ValuesIn(kGeos),
                         [](const ::testing::TestParamInfo<GeoCase>& i) { return i.param.name; });

// The shared pages go out per socket, one buffer for all, so that a
// streamed job does not stop on them; every call gives the same bytes, on
// a 16-bit bus too.
TEST(Mtk6516, TablePagesPerSocketAndTheSameOnEveryCall)
{
    for (const Geometry& g : {Part8(24), Bus16x8(24)}) {
        SchemeHarness h(Case6516("calls", g, {{{5}, {}, {}, {}}}));
        h.Construct();
        h.Initialize();
        ASSERT_FALSE(h.Detect());
        ImagePageInfo window = h.Host().MakeWindow(0, 24);
        for (std::uint32_t p : {0u, 2u, 7u}) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            unsigned char* data[4] = {};
            h.Scheme()->PageDataGet(21, p, mode, data, window);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET) << "page " << p;
            if (p != 7) {
                for (int lane = 1; lane < 4; ++lane) EXPECT_EQ(data[lane], data[0]) << "page " << p;
            }
            for (int lane = 0; lane < 4; ++lane) {
                const Bytes first = tabletest::PageFor(h, lane, 21, p);
                EXPECT_EQ(tabletest::PageFor(h, lane, 21, p), first) << "page " << p << " lane " << lane;
            }
        }
        EXPECT_EQ(tabletest::PageFor(h, 0, 21, 0), MarkPage(g, 0));
        EXPECT_EQ(tabletest::PageFor(h, 0, 21, 7), ListPage(g, {5}));
        // A data block is the image's page, shared.
        EXPECT_EQ(tabletest::PageFor(h, 0, 3, 0), h.ImagePage(3, 0));
        schemetest::ExpectClean(h);
    }
}

TEST(Mtk6516, ListPageIsTheImagesUntilDetectionAndHoldsOnlyTheLatestSet)
{
    const Geometry g = Part8(24);
    SchemeHarness h(Case6516("sets", g, {{{4, 9, 12}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(tabletest::PageFor(h, 0, 21, 7), h.ImagePage(21, 7));
    ASSERT_FALSE(h.Detect());
    EXPECT_EQ(tabletest::PageFor(h, 0, 21, 7), ListPage(g, {4, 9, 12}));
    EXPECT_EQ(tabletest::PageFor(h, 1, 21, 7), Bytes(g.PageBytes(), 0x00)) << "no bad blocks: all 0x00";
    // A second device set with fewer bad blocks.
    BadBlockMgr& s = *h.Scheme();
    s.NewDevicesNotify();
    s.ReportBadBlock(0x1, 7);
    EXPECT_FALSE(s.BadBlocksReadNotify());
    EXPECT_EQ(tabletest::PageFor(h, 0, 21, 7), ListPage(g, {7}));
    EXPECT_TRUE(skiptest::ConsoleHas(std::string("MARK = ") + kMark));
    EXPECT_TRUE(skiptest::ConsoleHas("m_bSetBBTable = 1"));
    EXPECT_TRUE(skiptest::ConsoleHas("BBMgr_MTK6516::Initialize"));
    schemetest::ExpectClean(h);
    ExpectDtorLines("BBMgr_MTK6516: dtor", "BBMgr_Skip: dtor");
}

TEST(Mtk6516, SwitchesTheTableBlockInWithOneCommit)
{
    SchemeHarness h(Case6516("selection", Part8(24)));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Host().SelectionChanges(), std::vector<std::string>{"map 1 block 21 in"});
    const auto t = h.Translate(21);
    for (auto p : t) EXPECT_EQ(p, 23u);
    schemetest::ExpectClean(h);
}

// With as many bad blocks below the data end as allowed, the last data
// block would share the last block with the table block: that socket
// fails; a bad last block among them leaves room.
TEST(Mtk6516, LaneWhoseDataReachTheTableBlockFails)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {2, 5, 20}, {2, 5, 23}, {}}};
    SchemeHarness h(Case6516("reach", Part8(24), bad));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x2, "Data blocks reach the table block on Skt3");
    EXPECT_EQ(h.ProgrammedAt(2, 20), 22);
    EXPECT_EQ(h.ProgrammedAt(2, 21), 23);
    EXPECT_EQ(h.ProgrammedAt(1, 0), -1);
    schemetest::ExpectClean(h);
}

// 528-byte pages hold 132 list entries; a socket with more fails instead
// of the list running past the page.
TEST(Mtk6516, ListLongerThanAPageFailsItsSocket)
{
    const Geometry g{400, 32, 512, 16, 8, 140};
    std::vector<std::uint32_t> many, fits;
    for (std::uint32_t b = 1; b <= 133; ++b) many.push_back(b);
    for (std::uint32_t b = 1; b <= 132; ++b) fits.push_back(b);
    SchemeHarness h(Case6516("long list", g, {{many, fits, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x1, "Bad block list exceeds the table page on Skt4");
    EXPECT_EQ(tabletest::PageFor(h, 1, 260, 31), ListPage(g, fits));
    schemetest::ExpectClean(h);
}

TEST(Mtk6516, MarkPositionPastTheSpareAreaIsRefused)
{
    struct Bad {
        Geometry g;
        unsigned long value;
    };
    // 224, 64 and 16 spare bytes.
    for (const Bad& b : {Bad{Part8(24), 112}, Bad{Part8(24), 0xFFFFFFFF}, Bad{K2x8(24), 32},
                         Bad{Geometry::SmallPage512(24, 3), 0x0FFFFFFF}}) {
        SchemeCase c = Case6516("position", b.g);
        c.settings.push_back({"BB: mark position", b.value});
        SchemeHarness h(c);
        h.Construct();
        const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << b.value;
        EXPECT_EQ(e.text, "Unexpected setting for BB: mark position");
    }
    SchemeCase c = Case6516("last spare byte pair", Part8(24));
    c.settings.push_back({"BB: mark position", 111});
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    EXPECT_EQ(tabletest::PageFor(h, 0, 21, 0), MarkPage(Part8(24), 222));
    schemetest::ExpectClean(h);
}

TEST(Mtk6516, InvariantsOverRandomBadBlocks)
{
    for (const Geometry& g : {Part8(24, 4), Bus16x8(24, 4)}) {
        tabletest::RandomInvariants("random", Case6516("random", g), 24, {}, [&](SchemeHarness& h) {
            for (int lane = 0; lane < 4; ++lane) {
                if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
                EXPECT_EQ(h.ProgrammedAt(lane, h.Scheme()->NumBlocksProgGet() - 1), 23) << h.Case().name;
                ExpectProgrammed(h, lane, 23, 7, ListPage(g, h.Case().bad[static_cast<std::size_t>(lane)]), h.Case().name);
            }
        });
    }
}

}  // namespace
}  // namespace mtktest
