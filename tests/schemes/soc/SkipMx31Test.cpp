// "Skip_MX31": the eight table pages of each lane byte for byte (block
// fields, first block, count, the NFC Hamming codes of sectors 0 to 11),
// the boot blocks on the highest good blocks, the reserve left alone,
// the selection, the mark-offset setting, the refused tables, geometries
// and work areas, the read-back and random invariants.
#include <gtest/gtest.h>

#include "ImxBootTestUtil.h"

namespace {

using namespace imxboot;
using skiptest::BadLists;

// N = 32, B = 8: data 0 .. 19, reserve 20 .. 27 (20 .. 23 mapped), boot 28 .. 31.
const Geometry kGeo = Mx31Geometry(32, 8);

// Records naming a data block, the reserve's mapped and unmapped blocks
// and boot blocks; record 6 unused with a field of its own.
Records TestRecords()
{
    Records r = Used({5, 20, 23, 25, 31, 28});
    r.block[6] = 29;
    return r;
}

const std::string kUnit = "bbm\\BBMgr_Skip_MX31";

SchemeCase WholeImage(std::string name, Geometry g, BadLists bad = {})
{
    return imxboot::WholeImage(kMx31, std::move(name), g, std::move(bad));
}

TEST(Mx31Table, EachLanesPagesByteForByte)
{
    // Lane 0 clean, lane 1 bad among the data and the boot blocks, lane 2
    // the top block bad, lane 3 exactly B bad blocks.
    const BadLists bad = {{{}, {2, 7, 29}, {31}, {1, 3, 5, 9, 11, 13, 15, 30}}};
    SchemeHarness h(WholeImage("lanes", kGeo, bad));
    const Records r = TestRecords();
    PrepareTable(h, kMx31Shape, r);
    h.Run();
    ASSERT_EQ(h.Host().LanesInJob(), 0xFu);

    std::array<Bytes, 4> tables;
    for (int lane = 0; lane < 4; ++lane) {
        tables[lane] = CommonFields(h, kMx31Shape, r, bad[lane]);
        PutMx31Codes(tables[lane]);
    }
    ExpectBootBlocks(h, kMx31Shape, tables);
    skiptest::ExpectSkipLayout(h, 20);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 20; k < 28; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << lane << " reserve " << k;

    // The fields as the worked cases state them.
    const Bytes& clean = tables[0];
    EXPECT_EQ(Le32(&clean[52]), 20u);
    EXPECT_EQ(Le32(&clean[68]), 0u);
    const std::uint32_t cleanBlocks[7] = {5, 20, 23, kNone, 31, 28, 29};
    for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Le32(&clean[BlockAt(kMx31Shape, i)]), cleanBlocks[i]) << i;
    // Top block bad: 31 -> 30, 28 -> 27.
    EXPECT_EQ(Le32(&tables[2][BlockAt(kMx31Shape, 4)]), 30u);
    EXPECT_EQ(Le32(&tables[2][BlockAt(kMx31Shape, 5)]), 27u);
    EXPECT_EQ(h.ProgrammedAt(2, 28), 27);
    // Lane 1: 5 -> 6 (past 2); the count 3.
    EXPECT_EQ(Le32(&tables[1][BlockAt(kMx31Shape, 0)]), 6u);
    EXPECT_EQ(Le32(&tables[1][68]), 3u);
    EXPECT_EQ(Le32(&tables[3][68]), 8u);
    // Pages 3 to 7 keep the image's codes: only sectors 0 to 11 are coded.
    const Bytes image = h.ImagePage(28, 3);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), tables[0].begin() + 3 * 2112));
    schemetest::ExpectClean(h);
}

TEST(Mx31Table, CodesOfAPageWithoutBadBlocksAreTheKnownOnes)
{
    // The table's first sector zero but for the signature and fields: each
    // sector code equals the reference, and an all-zero later sector gets
    // FF FF FF and FF 03.
    SchemeHarness h(WholeImage("zero table", kGeo));
    Bytes img = h.Host().Image();
    std::fill_n(img.begin() + static_cast<std::ptrdiff_t>(BlockStart(kGeo, 28)), 3 * 2112, 0);
    h.Host().SetImage(img, kGeo.PageBytes(), kGeo.pages_per_blk);
    PrepareTable(h, kMx31Shape, Used({}));
    h.Run();
    const Bytes page1 = Programmed(h, 0, 31, 1);
    ASSERT_EQ(page1.size(), 2112u);
    for (std::size_t s = 0; s < 4; ++s) {
        EXPECT_EQ(page1[528 * s + 518], 0xFF);
        EXPECT_EQ(page1[528 * s + 519], 0xFF);
        EXPECT_EQ(page1[528 * s + 520], 0xFF);
        EXPECT_EQ(page1[528 * s + 521], 0xFF);
        EXPECT_EQ(page1[528 * s + 522], 0x03);
    }
    schemetest::ExpectClean(h);
}

TEST(Mx31Layout, SelectionSwitchesTheReserveOutAndEverythingElseIn)
{
    SchemeHarness h(WholeImage("selection", kGeo));
    PrepareTable(h, kMx31Shape, Used({5}));
    h.Host().SelectBlock(1, 3, false);
    h.Construct();
    h.Initialize();
    std::vector<std::string> want;
    for (std::uint32_t k = 0; k < 32; ++k)
        want.push_back("map 1 block " + std::to_string(k) + (k >= 20 && k < 28 ? " out" : " in"));
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 32u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 32u);
    schemetest::ExpectClean(h);
}

TEST(Mx31Layout, ReadBackSkipsTheUnmappedReserve)
{
    SchemeHarness h(WholeImage("read", kGeo, {{{4}, {}, {}, {}}}));
    PrepareTable(h, kMx31Shape, Used({5}));
    h.Run();
    const std::size_t block = kGeo.BlockBytes();
    const auto& rb = h.ReadBack();
    ASSERT_GE(rb.size(), 32 * block);
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, 20));
    // Logical 24 to 27 have no block in any lane: nothing read there.
    EXPECT_TRUE(std::all_of(rb.begin() + static_cast<std::ptrdiff_t>(24 * block),
                            rb.begin() + static_cast<std::ptrdiff_t>(28 * block), [](std::uint8_t b) { return b == 0; }));
    std::array<unsigned long, 4> phys = h.Translate(25);
    for (unsigned long p : phys) EXPECT_EQ(p, kNone);
    schemetest::ExpectClean(h);
}

TEST(Mx31Settings, MarkOffsetSetting)
{
    const MarkOffsetRow rows[] = {
        {"one_on_2k", kGeo, 1, 0, 48},
        {"zero_on_2k", kGeo, 0, 0, 0},
        {"two_on_2k", kGeo, 2, 0, 0},
        {"one_on_this_part", Mx51Geometry(32, 8), 1, 553, 0},
        {"zero_on_this_part", Mx51Geometry(32, 8), 0, 0, 0},
    };
    for (const MarkOffsetRow& row : rows) ExpectMarkOffset(kMx31, kUnit, row);
}

// Initialize refuses what the table or the host cannot give.
TEST(Mx31Refusals, TablesGeometriesAndWorkAreas)
{
    Records farUnused = Used({5});
    farUnused.block[3] = 40;
    const std::size_t copies = 5 * 8 * 2112;
    const TableRow rows[] = {
        {"accepted", kGeo, 0x400DB1B1, farUnused, 0, 0, 0, ""},
        {"wrong_signature", kGeo, 0x400DB1B0, Used({5}), 0, 0, 40, ""},
        {"record_past_the_device", kGeo, 0x400DB1B1, Used({5, 32}), 0, 0, 40, ""},
        {"work_area_short", kGeo, 0x400DB1B1, Used({5}), copies - 1, 0, 553,
         "Host work area too small for the boot table copies"},
        {"image_short_of_the_table", kGeo, 0x400DB1B1, Used({5}), 0, 28, 40, ""},
        {"this_part", Mx51Geometry(32, 8), 0x400DB1B1, Used({5}), 0, 0, 40, ""},
        {"512_pages", Geometry::SmallPage512(64, 4), 0x400DB1B1, Used({5}), 0, 0, 40, ""},
        {"no_room_for_the_reserve", Mx31Geometry(12, 8), 0x400DB1B1, Used({5}), 0, 0, 553,
         "Too few blocks for the reserve and the boot blocks"},
    };
    for (const TableRow& row : rows) ExpectTableOutcome(kMx31, kUnit, kMx31Shape, row, [](SchemeHarness&) {});
}

// Random bad blocks on 2 KB devices, lanes with exactly B included: the
// harness's invariants and the boot blocks on the highest good blocks.
class Mx31Random : public ::testing::TestWithParam<unsigned> {};

TEST_P(Mx31Random, Invariants)
{
    const Geometry g = Mx31Geometry(40, 6);
    const BadLists bad = RandomLanes(GetParam(), g, 0);
    SchemeHarness h(WholeImage("random " + std::to_string(GetParam()), g, bad));
    const Records r = Used({1, 2, 30, 39});
    PrepareTable(h, kMx31Shape, r);
    h.Run();
    std::array<Bytes, 4> tables;
    for (int lane = 0; lane < 4; ++lane) {
        tables[lane] = CommonFields(h, kMx31Shape, r, bad[lane]);
        PutMx31Codes(tables[lane]);
    }
    ExpectBootBlocks(h, kMx31Shape, tables);
    skiptest::ExpectSkipLayout(h, g.dev_blocks - g.blk_bad_max - 4);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Mx31Random, ::testing::Range(1u, 9u));

}  // namespace
