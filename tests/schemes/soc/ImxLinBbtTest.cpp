// "Multi-Partition w NFC an BBT" through the harness: the lane's table page
// in page 0 of every data block of the last partition, byte for byte on 8-
// and 16-bit buses, none when only partition 0 is used, the committed
// selection, whole jobs that walk blocks outside every partition, the
// settings checks and the mark array.
#include <gtest/gtest.h>

#include <random>

#include "ImxTestUtil.h"
#include "TestSupport.h"

namespace {

using namespace imxtest;
using schemetest::ExpectClean;
using schemetest::RandomBlocks;

constexpr unsigned long kLin = 0xA0;
constexpr std::uint32_t kBlocks = 64;
const std::vector<Part> kParts{{0, 31, 24}, {32, 63, 20}};
const BadLists kBad{{{}, {63}, {5, 6, 7}, {40, 62}}};

SchemeCase LinCase(const std::string& name, Geometry g, const std::vector<Part>& parts, BadLists bad = {})
{
    return PartCase(name, kLin, g, g.dev_blocks, QmpSettings(parts), std::move(bad));
}

TEST(LinBbt, TablePageInEveryDataBlockOfTheLastPartition)
{
    for (const Geometry& g : {Geometry::ThisPart(kBlocks), Geometry::Bus16(kBlocks)}) {
        const bool bus16 = g.word_bits == 16;
        SchemeHarness h(LinCase(bus16 ? "bus16" : "bus8", g, kParts, kBad));
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty());
        for (int lane = 0; lane < 4; ++lane) {
            const auto expected = ExpectedTablePage(true, kBlocks, kBad[lane], g.PageBytes(), bus16, Code::ReedSolomon);
            for (std::uint32_t logical = 32; logical < 52; ++logical) {
                const std::int64_t phys = h.ProgrammedAt(lane, logical);
                ASSERT_GE(phys, 0) << lane << " " << logical;
                EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(phys), 0), expected) << lane << " " << logical;
                EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(phys), 1), h.ImagePage(logical, 1));
            }
            // The image keeps page 0 of the partitions before the last.
            EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(h.ProgrammedAt(lane, 31 - 8)), 0),
                      h.ImagePage(23, 0));
        }
        const auto page = h.DevicePage(2, static_cast<std::uint32_t>(h.ProgrammedAt(2, 32)), 0);
        if (bus16) {
            EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + 512, page.begin() + 519),
                      (std::vector<std::uint8_t>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF}));
        } else {
            EXPECT_EQ(page[1], 0x03) << "bad 5, 6, 7";
        }
        EXPECT_EQ(h.Scheme()->FillBadBlocksWithZeros(), 1);
        ExpectClean(h);
    }
}

TEST(LinBbt, OnlyPartitionZeroWritesNoTable)
{
    SchemeHarness h(LinCase("only 0", ThisPartShortBlocks(kBlocks), {{0, 63, 50}}, kBad));
    h.Run();
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t logical : {0u, 32u, 49u})
            EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(h.ProgrammedAt(lane, logical)), 0),
                      h.ImagePage(logical, 0));
    ExpectClean(h);
}

TEST(LinBbt, SelectionCommittedAndOutsideBlocksWalked)
{
    // Blocks 10 .. 15 and 40 .. 63 lie outside every partition.
    SchemeHarness h(
        LinCase("gaps", ThisPartShortBlocks(kBlocks), {{0, 9, 8}, {16, 39, 20}}, {{{}, {63}, {5, 6}, {12, 40, 62}}}));
    h.Construct();
    h.Initialize();
    EXPECT_GE(h.Host().Commits(), 1u);
    std::vector<std::uint32_t> got;
    for (std::uint32_t b = 0; b < kBlocks; ++b)
        if (h.Host().IsSelected(1, b)) got.push_back(b);
    EXPECT_EQ(got, Join({Blocks(0, 7), Blocks(16, 35)}));
    // Erase, program, verify and read over the whole device end normally.
    h.RunJob();
    EXPECT_TRUE(h.Host().FailReports().empty());
    const auto phys = h.Translate(50);
    for (unsigned long p : phys) EXPECT_EQ(p, 50u) << "a block outside the partitions stays itself";
    ExpectClean(h);
}

TEST(LinBbt, FirstProgramFillsEveryLanesBadBlocksWithZeros)
{
    const BadLists bad = {{{}, {63}, {5, 6}, {12, 40, 62}}};
    SchemeHarness h(LinCase("zeros", ThisPartShortBlocks(kBlocks), {{0, 9, 8}, {16, 39, 20}}, bad));
    h.Run();
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(h.ZeroFilledBlocks(lane), bad[static_cast<std::size_t>(lane)]) << "lane " << lane;
    EXPECT_FALSE(h.ZeroFillErasedFirst());
    ExpectClean(h);
}

TEST(LinBbt, BadBlockZeroClearsItsCellAndFailsTheLane)
{
    SchemeHarness h(LinCase("block 0", Geometry::ThisPart(kBlocks), kParts, {{{0}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 1u);
    h.Finish();
}

TEST(LinBbt, SettingsChecks)
{
    struct Bad {
        Geometry g;
        std::vector<Part> parts;
        const char* text;
    } cases[] = {
        {Geometry::ThisPart(kBlocks), {{0, 64, 4}}, "Partition End Address exceeds device size."},
        {Geometry::ThisPart(kBlocks), {{0, 7, 4}, {60, 63, 8}}, "Partition Length is invalid value."},
        {Geometry::ThisPart(kBlocks), {{0x80000000u, 7, 4}}, "Partition Start Address is invalid value."},
        // A table past sector 0's cells.
        {Geometry{2100, 2, 2048, 64, 8, 20}, {{0, 7, 4}, {8, 2099, 4}}, "The bad-block table does not fit this device's pages."},
    };
    for (const auto& c : cases) ExpectInitializeRefused(LinCase("check", c.g, c.parts), c.text);
}

TEST(LinBbt, MarkArrays)
{
    for (const Geometry& g : {Geometry::ThisPart(kBlocks), Geometry::Bus16(kBlocks)}) {
        SchemeHarness h(LinCase("marks", g, kParts));
        h.Construct();
        const unsigned short* m = h.Scheme()->GetSpecialBBmark();
        std::vector<unsigned short> expected(64, 0);
        if (g.word_bits == 8) {
            expected[0] = expected[53] = 3;
            expected[54] = 15;
        } else {
            expected[0] = expected[5] = 1;
            expected[6] = 15;
        }
        EXPECT_EQ(std::vector<unsigned short>(m, m + 64), expected);
        h.Finish();
    }
}

TEST(LinBbt, RandomBadBlocks)
{
    std::mt19937 rng(116);
    for (const Geometry& g : {ThisPartShortBlocks(kBlocks), Geometry::LargePage2k(kBlocks), Geometry::Bus16(kBlocks),
                              Geometry::SmallPage512(kBlocks)}) {
        for (int round = 0; round < 3; ++round) {
            BadLists bad;
            for (auto& lane : bad) lane = RandomBlocks(rng, 1, kBlocks, 6);
            SchemeHarness h(LinCase("random", g, {{0, 15, 10}, {20, 39, 12}, {44, 63, 8}}, bad));
            h.Run();
            ExpectClean(h);
        }
    }
}

}  // namespace
