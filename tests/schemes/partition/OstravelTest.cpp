// "Ostravel MultiPartition" through the scheme harness: three partitions
// skip-mapped from their own first blocks, the reserve blocks switched out
// with one commit and redirected to the highest block good on all lanes,
// the per-partition bad-block checks and the refused settings.
#include <gtest/gtest.h>

#include <string>

#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

constexpr unsigned long kOstravel = 0x5D;
constexpr const char* kSrc = "bbm\\BBMgr_Ostravel_MultiPartition";

Geometry Tiny(std::uint32_t blocks = 2048, std::uint32_t badMax = 40) { return Geometry{blocks, 2, 16, 2, 8, badMax}; }

Settings Jvp(unsigned long bootMax, unsigned long tokensMax, unsigned long tokensStart, unsigned long osStart)
{
    return {{"JVP: BootCode Parition MaxBB", bootMax},
            {"JVP: Tokens Parition MaxBB", tokensMax},
            {"JVP: Tokens Parition Physical Block starts", tokensStart},
            {"JVP: OS Image Parition Physical Block starts", osStart}};
}

TEST(Ostravel, ReserveBlocksAreSwitchedOutWithOneCommit)
{
    SchemeHarness h(PartCase("ostravel-reserves", kOstravel, Tiny(), 1000, Jvp(4, 6, 100, 300)));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 2048), Join({Blocks(96, 99), Blocks(294, 299)}));
    EXPECT_EQ(h.Host().SelectionChanges().size(), 10u);
    EXPECT_EQ(h.Host().Commits(), 1u);
    EXPECT_TRUE(skiptest::ConsoleHas("BCPMAXBB=#4, TPMAXBB=#6,TPBS=#100,OPBS=#300"));
    // The reserves lie inside the logical range.
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 1000u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 1000u);
    schemetest::ExpectClean(h);
}

TEST(Ostravel, EachPartitionSkipsFromItsOwnStartAndReservesGoToTheTop)
{
    SchemeHarness h(PartCase("ostravel-map", kOstravel, Tiny(), 1000, Jvp(4, 6, 100, 300), {{{10, 150, 2047}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const std::pair<std::uint32_t, unsigned long> want[] = {{9, 9},     {10, 11},   {95, 96},
                                                           {149, 149}, {150, 151}, {300, 300}};
    for (auto [k, p] : want) EXPECT_EQ(h.Translate(k)[0], p) << k;
    EXPECT_EQ(h.Translate(10)[1], 10u);
    // 2047 is bad on lane 0, so every lane's reserve block is 2046.
    for (std::uint32_t k : {97u, 96u, 299u}) EXPECT_EQ(h.Translate(k), (std::array<unsigned long, 4>{2046, 2046, 2046, 2046})) << k;
    schemetest::ExpectClean(h);
}

struct CheckCase {
    const char* name;
    int lane;
    std::vector<std::uint32_t> bad;
    const char* line;   // nullptr: the lane passes
};

class OstravelCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(OstravelCheck, FailsALaneWithMoreBadBlocksThanItsPartitionsReserve)
{
    const CheckCase& cc = GetParam();
    BadLists bad;
    bad[cc.lane] = cc.bad;
    SchemeHarness h(PartCase(cc.name, kOstravel, Tiny(), 1000, Jvp(4, 6, 100, 300), bad));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    if (cc.line) {
        skiptest::ExpectOnlyLaneFailed(h, 1u << cc.lane, cc.line);
        EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    } else {
        EXPECT_TRUE(h.Host().FailReports().empty()) << cc.name;
    }
    schemetest::ExpectClean(h);
}

// Messages name the lane index, not the socket.
INSTANTIATE_TEST_SUITE_P(
    Cases, OstravelCheck,
    ::testing::Values(
        CheckCase{"boot_five", 2, {20, 30, 40, 50, 60}, "There are too many bad blocks#5 in bootcode partition on DUT2 \n"},
        CheckCase{"boot_four", 2, {20, 30, 40, 50}, nullptr},
        // Block 100 starts the tokens partition but counts for the boot code.
        CheckCase{"boot_five_with_100", 1, {20, 30, 40, 50, 100},
                  "There are too many bad blocks#5 in bootcode partition on DUT1 \n"},
        CheckCase{"tokens_seven", 3, {101, 120, 140, 160, 180, 200, 300},
                  "There are too many bad blocks#7 in tokens partition on DUT3 \n"},
        CheckCase{"tokens_six", 3, {101, 120, 140, 160, 180, 200}, nullptr},
        CheckCase{"os_many", 0, {400, 401, 402, 403, 404, 405, 406, 407, 408, 409}, nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Ostravel, SettingsThatCannotBeLaidOutAreRefused)
{
    std::vector<InitErrorCase> cases = {
        {"boot-reserve-above-partition", kOstravel, Jvp(101, 6, 100, 300),
         "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        {"tokens-reserve-whole-partition", kOstravel, Jvp(4, 200, 100, 300),
         "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
    };
    const char* const missing[] = {"Missed Special Feature 'JVP: BootCode Parition MaxBB'",
                                   "Missed Special Feature 'JVP: Tokens Parition MaxBB'",
                                   "Missed JVP: Tokens Parition Physical Block starts'",
                                   "Missed JVP: OS Image Parition Physical Block starts'"};
    for (std::size_t i = 0; i < 4; ++i) {
        Settings s = Jvp(4, 6, 100, 300);
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(i));
        cases.push_back({missing[i], kOstravel, s, missing[i]});
    }
    for (const auto& ec : cases) ExpectInitError(ec, kSrc);
}

TEST(Ostravel, BootReserveAsLargeAsThePartitionIsAccepted)
{
    SchemeHarness h(PartCase("ostravel-boot-all-reserve", kOstravel, Tiny(), 400, Jvp(100, 6, 100, 300)));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 2048), Join({Blocks(0, 99), Blocks(294, 299)}));
    schemetest::ExpectClean(h);
}

TEST(Ostravel, RedirectionIntoTheProgrammedRangeIsRefused)
{
    // 2008 + 10 blocks offered; the top 30 blocks bad on lane 3 leave 2017
    // as the highest block good everywhere.
    BadLists bad;
    bad[3] = Blocks(2018, 2047);
    SchemeHarness h(PartCase("ostravel-redirect-low", kOstravel, Tiny(), 2018, Jvp(4, 6, 100, 300), bad));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 2018u);
    EXPECT_FALSE(h.Detect());
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Translate(97); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Too many BadBlocks ERROR: Please use another chip to load!");
    schemetest::ExpectClean(h);
}

TEST(Ostravel, SkipPastTheDeviceIsError40)
{
    SchemeHarness h(PartCase("ostravel-past-end", kOstravel, Tiny(64, 4), 70, Jvp(2, 2, 10, 20), {{{30, 31}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(61)[0], 63u);
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Translate(62); });
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
    schemetest::ExpectClean(h);
}

TEST(Ostravel, JobProgramsEachPartitionFromItsStart)
{
    const BadLists bad = {{{3}, {12}, {}, {25, 26}}};
    SchemeHarness h(PartCase("ostravel-job", kOstravel, Geometry::ThisPart(64, 4), 40, Jvp(2, 2, 10, 20), bad));
    h.Run();
    EXPECT_EQ(h.Verify(), 0u);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 40; ++k) {
            std::int64_t want = -1;
            if (k < 8) want = skiptest::NthGoodFrom(bad[lane], 0, k);
            if (10 <= k && k < 18) want = skiptest::NthGoodFrom(bad[lane], 10, k - 10);
            if (k >= 20) want = skiptest::NthGoodFrom(bad[lane], 20, k - 20);
            EXPECT_EQ(h.ProgrammedAt(lane, k), want) << "lane " << lane << " logical " << k;
        }
    schemetest::ExpectClean(h);
}

}  // namespace
