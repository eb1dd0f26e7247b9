// "Skip OstravelOne": the bad-block list page in page 15 of logical block 0,
// the early-bad-block check and the skip layout around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "OstravelOneReference.h"
#include "TableTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using tabletest::Bytes;
using ostravelref::RefCrc;

Bytes ExpectedListPage(const Geometry& g, const std::vector<std::uint32_t>& bad)
{
    return ostravelref::ExpectedListPage(g.page_words * g.WordBytes(), g.PageBytes(), bad);
}

constexpr unsigned long kId = 0x27;

constexpr skiptest::CaseFor Case{kId};

int CountLines(const std::vector<std::string>& log, const std::string& line)
{
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

TEST(OstravelOne, ListPagesOnEverySocketByteForByte)
{
    const SchemeCase c = Case("lists", Geometry::ThisPart(24, 4), 4, {{{}, {9, 5, 6}, {7}, {20, 21}}});
    SchemeHarness h(c);
    h.Run();
    ASSERT_EQ(h.Host().LanesInJob(), 0xFu);
    for (int lane = 0; lane < 4; ++lane) {
        const std::int64_t at = h.ProgrammedAt(lane, 0);
        ASSERT_EQ(at, 0);
        const Bytes got = tabletest::Programmed(h, lane, 0, 15);
        const Bytes want = ExpectedListPage(c.geo, c.bad[lane]);
        EXPECT_EQ(tabletest::FirstDiff(got, want), -1) << "lane " << lane;
        // Pages around it come from the image.
        EXPECT_EQ(tabletest::Programmed(h, lane, 0, 14), h.ImagePage(0, 14));
        EXPECT_EQ(tabletest::Programmed(h, lane, 0, 16), h.ImagePage(0, 16));
    }
    schemetest::ExpectClean(h);
}

TEST(OstravelOne, LiteralBytesOfTheListPage)
{
    SchemeHarness h(Case("literal", Geometry::ThisPart(24, 4), 2, {{{}, {5, 6, 9}, {}, {}}}));
    h.Run();
    // A lane without bad blocks: magic, count 0, end magic, FF.
    const Bytes empty = tabletest::Programmed(h, 0, 0, 15);
    ASSERT_EQ(empty.size(), 4320u);
    const Bytes head0 = {0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA, 0xFF};
    EXPECT_TRUE(std::equal(head0.begin(), head0.end(), empty.begin()));
    EXPECT_TRUE(std::all_of(empty.begin() + 12, empty.begin() + 4096, [](std::uint8_t b) { return b == 0xFF; }));
    // This part's mark offset is 5: the CRC takes spare bytes 0-3.
    EXPECT_EQ(tabletest::Le32(&empty[4096]), RefCrc(empty.data(), 4096));
    EXPECT_TRUE(std::all_of(empty.begin() + 4100, empty.end(), [](std::uint8_t b) { return b == 0xFF; }));

    const Bytes three = tabletest::Programmed(h, 1, 0, 15);
    const Bytes head1 = {0xCE, 0xFA, 0xAD, 0xBA, 3, 0, 0, 0, 5,    0,    0,    0,
                         6,    0,    0,    0,    9, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
    EXPECT_TRUE(std::equal(head1.begin(), head1.end(), three.begin()));
    schemetest::ExpectClean(h);
}

TEST(OstravelOne, TwoKilobytePagesMoveTheCrcPastTheMark)
{
    const SchemeCase c = Case("2k", Geometry::LargePage2k(24, 4), 2, {{{3}, {}, {}, {}}});
    SchemeHarness h(c);
    h.Construct();
    EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), 0u);
    h.Initialize();
    EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), 0u);
    h.Detect();
    h.Erase();
    h.Program();
    const Bytes page = tabletest::Programmed(h, 0, 0, 15);
    ASSERT_EQ(page.size(), 2112u);
    EXPECT_EQ(page[2048], 0xFF);
    EXPECT_EQ(tabletest::Le32(&page[2049]), RefCrc(page.data(), 2048));
    EXPECT_EQ(tabletest::FirstDiff(page, ExpectedListPage(c.geo, c.bad[0])), -1);
    schemetest::ExpectClean(h);
}

TEST(OstravelOne, MarkOffsetIsFiveOnThisPartOnceInitialized)
{
    SchemeHarness h(Case("offset", Geometry::ThisPart(24, 4), 2, {}));
    h.Construct();
    EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), 0u) << "the factory passes 0";
    h.Initialize();
    EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), 5u);
    schemetest::ExpectClean(h);
}

struct EarlyCase {
    const char* name;
    std::vector<std::uint32_t> bad;
    int earlyLines;
    std::size_t reports;   // every failure report of the lane, the base check's too
};

// Test output names the case, not its bytes.
void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class OstravelOneEarly : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(OstravelOneEarly, MoreThanTwoBadAmongBlocks0To3FailsTheSocket)
{
    const EarlyCase& e = GetParam();
    SchemeHarness h(Case(e.name, Geometry::ThisPart(24, 6), 2, {{{}, {}, e.bad, {}}}));
    h.Run();
    const auto& log = h.Host().JobLog();
    // The line names the lane index, not the socket number.
    EXPECT_EQ(CountLines(log, "Too many early bad blocks on Skt2"), e.earlyLines);
    std::size_t reports = 0;
    for (const auto& f : h.Host().FailReports()) {
        EXPECT_EQ(f.mask, 0x4u);
        EXPECT_EQ(f.op, 6);
        EXPECT_EQ(f.value, 1u);
        ++reports;
    }
    EXPECT_EQ(reports, e.reports);
    EXPECT_EQ(h.Host().LanesInJob(), e.reports ? 0xBu : 0xFu);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, OstravelOneEarly,
                         ::testing::Values(EarlyCase{"two_early", {1, 3}, 0, 0},
                                           EarlyCase{"three_early", {1, 2, 3}, 1, 1},
                                           EarlyCase{"four_early_block0_too", {0, 1, 2, 3}, 2, 3},
                                           EarlyCase{"late_ones_do_not_count", {2, 3, 4, 5, 6}, 0, 0}),
                         [](const ::testing::TestParamInfo<EarlyCase>& i) { return i.param.name; });

TEST(OstravelOne, EarlyFailureOfTheLastSocketEndsTheJob)
{
    // Only lane 2 in the job: the early-bad-block report leaves no socket,
    // and detection must say so.
    SchemeHarness h(Case("last_socket", Geometry::ThisPart(24, 6), 2, {{{}, {}, {1, 2, 3}, {}}}, 0x4));
    h.Run();
    EXPECT_TRUE(h.DetectResult());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

TEST(OstravelOne, ListLongerThanItsPageFailsThatSocket)
{
    // A 2048-byte main area holds 509 entries between the magic words; a
    // socket with 510 listed bad blocks cannot have its list written.
    Geometry g = Geometry::LargePage2k(1100, 600);
    g.pages_per_blk = 16;
    std::vector<std::uint32_t> many;
    for (std::uint32_t b = 10; b < 520; ++b) many.push_back(b);
    SchemeHarness h(Case("long_list", g, 4, {{many, {7}, {}, {}}}));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x1, "Too many bad blocks for the bad block list on Skt4");
    EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, 1, 0, 15), ExpectedListPage(g, {7})), -1);
    schemetest::ExpectClean(h);
}

TEST(OstravelOne, SkipsBadBlocksOnEveryLane)
{
    const SchemeCase c = Case("skip", Geometry::SmallPage512(40, 6), 20, {{{4, 5}, {}, {39}, {10, 11, 12}}});
    SchemeHarness h(c);
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 20u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 20u);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 20; ++k)
            EXPECT_EQ(h.ProgrammedAt(lane, k), skiptest::NthGoodFrom(c.bad[lane], 0, k)) << lane << " " << k;
    schemetest::ExpectClean(h);
}

TEST(OstravelOne, TranslationPastTheDeviceIsRefusedOnAnyLane)
{
    SchemeHarness h(Case("past", Geometry::SmallPage512(16, 4), 12, {{{14, 15}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Translate(13)[0], 13u);
    EXPECT_EQ(skiptest::HostErrorOf([&] { h.Translate(14); }).code, 40);
    schemetest::ExpectClean(h);
}

TEST(OstravelOne, RandomBadBlocksKeepTheInvariants)
{
    const auto check = [](SchemeHarness& h) {
        const Geometry& g = h.Case().geo;
        for (int lane = 0; lane < 4; ++lane) {
            if (!((h.Host().LanesInJob() >> lane) & 1) || h.ProgrammedAt(lane, 0) < 0) continue;
            const Bytes got =
                tabletest::Programmed(h, lane, static_cast<std::uint32_t>(h.ProgrammedAt(lane, 0)), 15);
            EXPECT_EQ(tabletest::FirstDiff(got, ExpectedListPage(g, h.Case().bad[lane])), -1)
                << h.Case().name << " lane " << lane;
        }
    };
    tabletest::RandomInvariants("this_part", Case("", Geometry::ThisPart(32, 6), 8, {}), 6, {}, check);
    tabletest::RandomInvariants("2k", Case("", Geometry::LargePage2k(48, 8), 20, {}), 6, {}, check);
    tabletest::RandomInvariants("512", Case("", Geometry::SmallPage512(64, 10), 30, {}), 6, {}, check);
    tabletest::RandomInvariants("bus16", Case("", Geometry::Bus16(40, 6), 12, {}), 6, {}, check);
}

}  // namespace
