// "None" and "Skip Bad Blocks" end to end through the harness, on several
// geometries: where each logical block lands per socket, what the devices
// receive and what reads back.
#include <gtest/gtest.h>

#include <algorithm>

#include "SchemeHarness.h"
#include "TestSupport.h"

namespace {

using schemetest::Geometry;
using schemetest::MakeCase;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using testsupport::NthGoodFrom;

class SkipCases : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(SkipCases, EachSocketSkipsItsOwnBadBlocks)
{
    const SchemeCase& c = GetParam();
    SchemeHarness h(c);
    h.Run();
    BadBlockMgr& s = *h.Scheme();
    const std::uint32_t offered = std::min(c.imageBlocks, c.geo.dev_blocks - c.geo.blk_bad_max);
    EXPECT_EQ(s.NumBlocksProgGet(), offered);
    EXPECT_EQ(s.NumBlocksReadGet(), offered);
    for (int lane = 0; lane < 4; ++lane) {
        const bool inJob = (h.Host().LanesInJob() >> lane) & 1;
        for (std::uint32_t k = 0; k < offered; ++k) {
            const std::int64_t at = h.ProgrammedAt(lane, k);
            if (!inJob) {
                EXPECT_EQ(at, -1) << c.name << " lane " << lane << " is out of the job";
                continue;
            }
            ASSERT_EQ(at, NthGoodFrom(c.bad[lane], 0, k)) << c.name << " lane " << lane << " logical " << k;
            const auto& blk = h.Device(lane).blocks.at(static_cast<std::uint32_t>(at));
            ASSERT_EQ(blk.pages.size(), c.geo.pages_per_blk);
            EXPECT_EQ(blk.pages.at(c.geo.pages_per_blk - 1), h.ImagePage(k, c.geo.pages_per_blk - 1));
        }
    }
    if (h.Host().LanesInJob()) {
        const std::size_t bytes = static_cast<std::size_t>(offered * c.geo.BlockBytes());
        EXPECT_TRUE(std::equal(h.ReadBack().begin(), h.ReadBack().begin() + static_cast<std::ptrdiff_t>(bytes),
                               h.Host().Image().begin()))
            << c.name << ": read back differs from the image";
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, SkipCases,
    ::testing::Values(
        MakeCase("this_part", 0x1, Geometry::ThisPart(24, 4), 6, {{{2}, {1, 3, 5}, {}, {4, 23}}}),
        MakeCase("atmel_id_windows_of_two", 0xB5, Geometry::LargePage2k(40, 8), 12,
             {{{11, 3, 7}, {}, {30, 31, 32}, {1, 2, 3, 4}}}, 0xF, 2),
        MakeCase("three_byte_ecc_id_two_lanes", 0x116, Geometry::SmallPage512(64, 10), 20,
             {{{5}, {6}, {7}, {8}}}, 0x5, 3),
        MakeCase("bus16", 0x1, Geometry::Bus16(32, 6), 10, {{{9, 8}, {}, {20}, {}}}),
        MakeCase("image_larger_than_offered", 0x1, Geometry::SmallPage512(20, 6), 18, {{{3, 4, 5}, {}, {}, {19}}}),
        MakeCase("socket_with_block_0_leaves", 0x1, Geometry::SmallPage512(32, 6), 8, {{{0, 4}, {}, {2}, {}}})),
    [](const ::testing::TestParamInfo<SchemeCase>& i) { return i.param.name; });

TEST(SchemeCases, SocketWithBlock0LeavesTheJob)
{
    SchemeHarness h(MakeCase("block0", 0x1, Geometry::SmallPage512(32, 6), 8, {{{0, 4}, {}, {2}, {}}}));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xEu);
    EXPECT_EQ(h.ProgrammedAt(0, 0), -1);
    EXPECT_EQ(h.ProgrammedAt(2, 2), 3);
    schemetest::ExpectClean(h);
}

TEST(SchemeCases, NoSocketLeftEndsAfterDetection)
{
    SchemeHarness h(MakeCase("all_fail", 0x1, Geometry::SmallPage512(32, 6), 8, {{{0}, {0}, {0}, {0}}}));
    h.Run();
    EXPECT_TRUE(h.DetectResult());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    EXPECT_TRUE(h.Device(1).blocks.empty());
    schemetest::ExpectClean(h);
}

TEST(SchemeCases, NoneKeepsBlockNumbersAndIgnoresBadBlocks)
{
    SchemeCase c = MakeCase("none", 0x0, Geometry::SmallPage512(16, 2), 20, {{{0, 3}, {}, {}, {}}});
    SchemeHarness h(c);
    h.Run();
    EXPECT_FALSE(h.DetectResult());
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu) << "None fails no socket, even for block 0";
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 16u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 20u);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), k);
    const auto t = h.Translate(19);
    for (unsigned long p : t) EXPECT_EQ(p, 19u);
    // The invariant check sees what None does by design: the image lands
    // on lane 0's bad blocks 0 and 3.
    const auto v = h.Finish();
    const auto count = std::count_if(v.begin(), v.end(), [](const std::string& s) {
        return s.find("lane 0: programs bad block") != std::string::npos;
    });
    EXPECT_EQ(count, 2 * 32) << "every page of both bad blocks";
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](const std::string& s) {
        return s.find("bad block") != std::string::npos;
    }));
}

TEST(SchemeCases, ProgrammingTwiceWithoutEraseIsCaught)
{
    SchemeHarness h(MakeCase("twice", 0x1, Geometry::SmallPage512(16, 2), 2, {}));
    h.Construct();
    h.Initialize();
    h.Detect();
    h.Program();
    h.Program();
    const auto v = h.Finish();
    ASSERT_FALSE(v.empty());
    EXPECT_NE(v[0].find("page programmed twice without erase"), std::string::npos);
}

}  // namespace
