// "MTK_MTD_MP" with the ZelFS map blocks (0xD6): user blocks on their own
// numbers, replacements from the top down, both copies of the map table on
// the two lowest good reserved blocks, the reserve's other logical blocks
// left out, the refused bad-block maxima and image sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LayoutTestUtil.h"
#include "SkipTestUtil.h"
#include "TableTestUtil.h"
#include "ZelfsTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using zelfstest::Bytes;

constexpr skiptest::CaseFor Case{0xD6};

// Small pages and two a block keep the jobs short.
Geometry Small(std::uint32_t blocks = 64, std::uint32_t badMax = 8) { return {blocks, 2, 512, 16, 8, badMax}; }

// Both copies as the lane's device must hold them, on its map blocks, and
// every image block where the reserve puts it.
void ExpectLane(SchemeHarness& h, int lane)
{
    const Geometry& g = h.Case().geo;
    const std::uint32_t m = g.blk_bad_max;
    const std::uint32_t n = std::min(h.Case().imageBlocks, g.dev_blocks);
    const zelfstest::Reserve want = zelfstest::WkReserve(g.dev_blocks, m, h.Case().bad[static_cast<std::size_t>(lane)]);
    Bytes copy1 = zelfstest::MapTablePage(g.PageBytes(), 1, 0, want.entries);
    Bytes copy2 = zelfstest::MapTablePage(g.PageBytes(), 0, 0, want.entries);
    if (g.word_bits == 16) {
        zelfstest::Swap16(copy1);
        zelfstest::Swap16(copy2);
    }
    const std::uint32_t a = n - m - 1, b = n - m - 2, r = g.dev_blocks - m - 2;
    EXPECT_EQ(h.ProgrammedAt(lane, b), want.mapBlocks[0]) << h.Case().name << " lane " << lane;
    EXPECT_EQ(h.ProgrammedAt(lane, a), want.mapBlocks[1]) << h.Case().name << " lane " << lane;
    EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, want.mapBlocks[0], 0), copy1), -1)
        << h.Case().name << " lane " << lane;
    EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, want.mapBlocks[1], 0), copy2), -1)
        << h.Case().name << " lane " << lane;
    EXPECT_EQ(tabletest::Programmed(h, lane, want.mapBlocks[0], 1), h.ImagePage(b, 1));
    for (std::uint32_t k = 0; k < n; ++k) {
        if (k == a || k == b) continue;
        const auto repl = want.replacement.find(k);
        const std::int64_t at = k >= r ? std::int64_t{-1} : std::int64_t{repl != want.replacement.end() ? repl->second : k};
        EXPECT_EQ(h.ProgrammedAt(lane, k), at) << h.Case().name << " lane " << lane << " logical " << k;
    }
}

TEST(ZelfsWk, MapTablesReplacementsAndSelection)
{
    const BadLists bad = {{{}, {5, 54}, {10, 62, 63}, {3, 20, 57}}};
    SchemeHarness h(Case("layout", Small(), 64, bad));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(),
                                 "The two sectors(#55, #54) of sector table are reserved as 'BBM map blocks' and there "
                                 "should be empty in your data file\n"));
    for (std::uint32_t blk = 54; blk < 64; ++blk) EXPECT_EQ(h.Host().BlockSelectGet(1, blk), blk < 56 ? 1 : 0) << blk;
    for (int lane = 0; lane < 4; ++lane) ExpectLane(h, lane);
    // A bad reserved block is its own replacement and marked F9; lane 1's
    // map blocks step over it.
    EXPECT_EQ(h.ProgrammedAt(1, 54), 55);
    EXPECT_EQ(h.ProgrammedAt(1, 5), 63);
    const Bytes lane1 = tabletest::Programmed(h, 1, 55, 0);
    EXPECT_EQ(Bytes(lane1.begin() + 12, lane1.begin() + 24),
              (Bytes{0xF9, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(Bytes(lane1.begin() + 48, lane1.begin() + 56),
              (Bytes{0x05, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Two adjacent bad top blocks push the first replacement past both.
    EXPECT_EQ(h.ProgrammedAt(2, 10), 61);
    const Bytes lane2 = tabletest::Programmed(h, 2, 54, 0);
    EXPECT_EQ(lane2[4], 0x01);
    EXPECT_EQ(Bytes(lane2.begin() + 40, lane2.begin() + 52),
              (Bytes{0x0A, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0xFF, 0x00, 0xF9, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(tabletest::Programmed(h, 2, 55, 0)[4], 0x00);
    schemetest::ExpectClean(h);
}

TEST(ZelfsWk, SmallerImageKeepsTheMapBlocksInTheReserve)
{
    // Logical A = 31 and B = 30 lie among the user blocks: they go to the
    // reserve's map blocks, physical 30 and 31 take nothing.
    SchemeHarness h(Case("image40", Small(), 40, {{{30}, {}, {55}, {}}}));
    h.Run();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(),
                                 "The two sectors(#31, #30) of sector table are reserved as 'BBM map blocks' and there "
                                 "should be empty in your data file\n"));
    for (int lane = 0; lane < 4; ++lane) {
        ExpectLane(h, lane);
        EXPECT_TRUE(tabletest::Programmed(h, lane, 31, 0).empty()) << lane;
    }
    EXPECT_EQ(h.ProgrammedAt(0, 30), 54);
    EXPECT_EQ(h.ProgrammedAt(2, 30), 54);
    EXPECT_EQ(h.ProgrammedAt(2, 31), 56);
    schemetest::ExpectClean(h);
}

TEST(ZelfsWk, LargestReserveEndsAtTheLastEntry)
{
    // 118 bad blocks at most: the reserve of 120 blocks fills entries 0 to
    // 119, the last one at bytes 488-491 before the cleared bytes.
    SchemeHarness h(Case("m118", Small(256, 118), 256, {{{5}, {}, {}, {}}}));
    h.Run();
    ExpectLane(h, 0);
    const Bytes t = tabletest::Programmed(h, 0, 136, 0);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(Bytes(t.begin() + 488, t.begin() + 508),
              (Bytes{0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    schemetest::ExpectClean(h);
}

TEST(ZelfsWk, RefusedSettings)
{
    struct Refused {
        const char* name;
        Geometry geo;
        std::uint32_t image;
        const char* text;
        const char* log;
    };
    const Refused cases[] = {
        // Entries of the first replacements would fall on the cleared bytes.
        {"m119", Small(256, 119), 256, "Too many bad block allowed",
         "ERROR: ONLY 118 bad blocks at maximum supported!, but currently m_blk_bad_max = #119\n"},
        {"m121", Small(256, 121), 256, "Too many bad block allowed",
         "ERROR: ONLY 118 bad blocks at maximum supported!, but currently m_blk_bad_max = #121\n"},
        // Map block numbers below 0 would wrap past the walked blocks.
        {"image9", Small(), 9, "Image blks too few for the BBM map blocks", nullptr},
    };
    for (const Refused& r : cases) {
        SchemeHarness h(Case(r.name, r.geo, r.image));
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << r.name;
        EXPECT_EQ(e.text, r.text) << r.name;
        EXPECT_EQ(e.file, "bbm\\BBMgr_WK_ZELFS") << r.name;
        if (r.log) {
            EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), r.log)) << r.name;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(ZelfsWk, SixteenBitBusTakesTheTableWordSwapped)
{
    SchemeHarness h(Case("bus16", Geometry::Bus16(64, 8), 64, {{{7}, {}, {54}, {}}}));
    h.Run();
    for (int lane = 0; lane < 4; ++lane) ExpectLane(h, lane);
    const Bytes t = tabletest::Programmed(h, 0, 54, 0);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 6), (Bytes{0xC7, 0x0E, 0x5D, 0xB3, 0x00, 0x01}));
    schemetest::ExpectClean(h);
}

TEST(ZelfsWk, RandomBadBlocksKeepTheInvariants)
{
    struct Run {
        const char* name;
        Geometry geo;
        std::uint32_t image;
    };
    for (const Run& r : {Run{"this_part", Geometry{256, 2, 4096, 224, 8, 20}, 256},
                         Run{"this_part_image_200", Geometry{256, 2, 4096, 224, 8, 20}, 200},
                         Run{"bus16", Geometry{128, 2, 1024, 32, 16, 10}, 128}}) {
        tabletest::RandomInvariants(r.name, Case(r.name, r.geo, r.image), 6, {}, [](SchemeHarness& h) {
            for (int lane = 0; lane < 4; ++lane)
                if (h.Host().LanesInJob() >> lane & 1u) ExpectLane(h, lane);
        });
    }
}

}  // namespace
