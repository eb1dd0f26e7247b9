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

constexpr skiptest::CaseFor Case{kMx31};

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

SchemeCase WholeImage(std::string name, Geometry g, BadLists bad = {}, unsigned lanes = 0xF)
{
    return Case(std::move(name), g, g.dev_blocks, std::move(bad), lanes);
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
    struct Row {
        const char* name;
        Geometry geo;
        unsigned long value;
        int error;                 // 0: accepted
        std::uint32_t offset;      // mark offset when accepted
    };
    const Row rows[] = {
        {"one_on_2k", kGeo, 1, 0, 48},
        {"zero_on_2k", kGeo, 0, 0, 0},
        {"two_on_2k", kGeo, 2, 0, 0},
        {"one_on_this_part", Mx51Geometry(32, 8), 1, 553, 0},
        {"zero_on_this_part", Mx51Geometry(32, 8), 0, 0, 0},
    };
    for (const Row& row : rows) {
        SchemeCase c = WholeImage(row.name, row.geo);
        c.settings.push_back({"Bad Block Marker Offset", row.value});
        SchemeHarness h(c);
        const Outcome e = OutcomeOf([&] { h.Construct(); });
        EXPECT_EQ(e.code, row.error) << row.name;
        if (row.error) {
            EXPECT_EQ(e.text, "Invalid setting for \"BB Marker Offset\"") << row.name;
            EXPECT_EQ(e.file, "bbm\\BBMgr_Skip_MX31");
        } else {
            EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), row.offset) << row.name;
        }
        schemetest::ExpectClean(h);
    }
}

// Initialize refuses what the table or the host cannot give.
TEST(Mx31Refusals, TablesGeometriesAndWorkAreas)
{
    struct Row {
        const char* name;
        Geometry geo;
        std::uint32_t signature;
        Records records;
        std::size_t workArea;   // 0: five copies
        std::uint32_t imageBlocks;   // 0: the whole device
        int code;
        const char* text;
    };
    Records far = Used({5, 32});
    Records farUnused = Used({5});
    farUnused.block[3] = 40;
    const std::size_t copies = 5 * 8 * 2112;
    const Row rows[] = {
        {"accepted", kGeo, 0x400DB1B1, farUnused, 0, 0, 0, ""},
        {"wrong_signature", kGeo, 0x400DB1B0, Used({5}), 0, 0, 40, ""},
        {"record_past_the_device", kGeo, 0x400DB1B1, far, 0, 0, 40, ""},
        {"work_area_short", kGeo, 0x400DB1B1, Used({5}), copies - 1, 0, 553,
         "Host work area too small for the boot table copies"},
        {"image_short_of_the_table", kGeo, 0x400DB1B1, Used({5}), 0, 28, 40, ""},
        {"this_part", Mx51Geometry(32, 8), 0x400DB1B1, Used({5}), 0, 0, 40, ""},
        {"512_pages", Geometry::SmallPage512(64, 4), 0x400DB1B1, Used({5}), 0, 0, 40, ""},
        {"no_room_for_the_reserve", Mx31Geometry(12, 8), 0x400DB1B1, Used({5}), 0, 0, 553,
         "Too few blocks for the reserve and the boot blocks"},
    };
    for (const Row& row : rows) {
        SchemeCase c = WholeImage(row.name, row.geo);
        if (row.imageBlocks) c.imageBlocks = row.imageBlocks;
        SchemeHarness h(c);
        if (row.imageBlocks) {
            // The table block lies past the image: the host delivers nothing.
            h.Host().SetWorkSpaceSize(copies);
        } else {
            PrepareTable(h, kMx31Shape, row.records, row.signature, row.workArea);
        }
        h.Construct();
        const Outcome e = OutcomeOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, row.code) << row.name;
        EXPECT_EQ(e.text, row.text) << row.name;
        if (row.code) {
            EXPECT_EQ(e.file, "bbm\\BBMgr_Skip_MX31") << row.name;
        }
        schemetest::ExpectClean(h);
    }
}

// Random bad blocks on 2 KB devices, lanes with exactly B included: the
// harness's invariants and the boot blocks on the highest good blocks.
class Mx31Random : public ::testing::TestWithParam<unsigned> {};

TEST_P(Mx31Random, Invariants)
{
    std::mt19937 rng(GetParam());
    const Geometry g = Mx31Geometry(40, 6);
    BadLists bad;
    for (std::size_t lane = 0; lane < 4; ++lane) {
        const std::uint32_t n = lane == 0 ? g.blk_bad_max : static_cast<std::uint32_t>(rng() % (g.blk_bad_max + 1));
        bad[lane] = skiptest::Sorted(schemetest::RandomBlocks(rng, 1, g.dev_blocks, n));
    }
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
