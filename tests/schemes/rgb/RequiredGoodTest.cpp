// "Skip_Mirowen" and "Skip with Required Good Blocks" through the scheme
// harness: a bad block inside the range that must be good fails its socket
// at once and is not listed, the rest is plain skipping; the large-page
// check, the settings, the mark array and the invariants over random
// bad-block lists.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "SchemeHarness.h"
#include "SimHost.h"
#include "SkipTestUtil.h"
#include "TestSupport.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::MakeCase;
using skiptest::HostErrorOf;
using skiptest::NthGoodFrom;

constexpr unsigned long kMirowen = 0x58;
constexpr unsigned long kRGB = 0x5E;

// A 16-bit device whose spare area has 64 words.
Geometry Bus16Spare64(std::uint32_t blocks, std::uint32_t badMax = 20) { return {blocks, 64, 2048, 64, 16, badMax}; }

SchemeCase RgbCase(std::string name, Geometry g, std::uint32_t img, std::array<std::vector<std::uint32_t>, 4> bad,
                   unsigned long start, unsigned long count, unsigned lanes = 0xF)
{
    SchemeCase c = MakeCase(std::move(name), kRGB, g, img, std::move(bad), lanes);
    c.settings = {{"Required good block area: Start block", start}, {"Required good block area: Number of blocks", count}};
    return c;
}

// ---- the required range ----

TEST(RequiredGood, MirowenBlocks0To9MustBeGood)
{
    SchemeHarness h(MakeCase("mirowen", kMirowen, Geometry::LargePage2k(64, 8), 6, {{{9}, {10}, {}, {3, 20}}}));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0x6u);
    const auto& f = h.Host().FailReports();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].op, 6);
    EXPECT_EQ(f[0].mask, 0x8u) << "block 3 comes first in block order";
    EXPECT_EQ(f[0].address, 3u * 4096 + 2048);
    EXPECT_EQ(f[0].value, 0u);
    EXPECT_EQ(f[1].mask, 0x1u);
    EXPECT_EQ(f[1].address, 9u * 4096 + 2048);
    EXPECT_TRUE(testsupport::ConsoleHas(
        "BBMgr_Skip_Mirowen::ReportBadBlock() ERROR:  badblk#9 found within the block#0~#9 is not allowed"));
    // The blocks inside the range are not listed; block 10 and 20 are.
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Skt4 bad blocks= <disabled> "));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Skt3 bad blocks= < 1> 10,"));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Skt1 bad blocks= <disabled>  20,"));
    for (std::uint32_t k = 0; k < 6; ++k) EXPECT_EQ(h.ProgrammedAt(1, k), k);
    EXPECT_EQ(h.Translate(10)[1], 11u);
    schemetest::ExpectClean(h);
}

TEST(RequiredGood, RangeFromTheSettings)
{
    SchemeHarness h(RgbCase("rgb", Geometry::LargePage2k(128, 8), 110, {{{100}, {104}, {99}, {105}}}, 100, 5));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xCu);
    const auto& f = h.Host().FailReports();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].mask, 0x1u);
    EXPECT_EQ(f[0].address, 100u * 4096 + 2048);
    EXPECT_EQ(f[1].mask, 0x2u);
    EXPECT_EQ(f[1].address, 104u * 4096 + 2048);
    EXPECT_TRUE(testsupport::ConsoleHas(
        "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#100 found within the block#100~#104 is not allowed"));
    EXPECT_TRUE(testsupport::ConsoleHas(
        "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#104 found within the block#100~#104 is not allowed"));
    EXPECT_EQ(h.ProgrammedAt(2, 99), 100);
    EXPECT_EQ(h.ProgrammedAt(3, 105), 106);
    EXPECT_EQ(h.ProgrammedAt(3, 104), 104);
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, h.Case().imageBlocks));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Bad blocking scheme = Skip with Required Good Blocks"));
    schemetest::ExpectClean(h);
    EXPECT_TRUE(testsupport::ConsoleHas("BBMgr_Skip_RGB: dtor"));
}

TEST(RequiredGood, OneReportPerLaneOfTheMask)
{
    SchemeHarness h(MakeCase("two_lanes", kMirowen, Geometry::LargePage2k(64, 8), 6, {{{4}, {}, {4}, {}}}));
    h.Run();
    const auto& f = h.Host().FailReports();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].mask, 0x1u);
    EXPECT_EQ(f[1].mask, 0x4u);
    EXPECT_EQ(h.Host().LanesInJob(), 0xAu);
    schemetest::ExpectClean(h);
}

TEST(RequiredGood, SkipRuleOverTheListedBlocks)
{
    SchemeHarness h(RgbCase("skip", Geometry::LargePage2k(64, 8), 20, {{{12, 13, 15}, {}, {}, {}}}, 40, 2));
    h.Run();
    EXPECT_EQ(h.Translate(11)[0], 11u);
    EXPECT_EQ(h.Translate(12)[0], 14u);
    EXPECT_EQ(h.Translate(13)[0], 16u);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 20u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 20u);
    schemetest::ExpectClean(h);
}

TEST(RequiredGood, OfferedBlocksAndTranslationPastTheDevice)
{
    SchemeHarness h(MakeCase("room", kMirowen, Geometry::LargePage2k(40, 8), 40, {{{}, {}, {}, {20}}}, 0x9));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 32u);
    h.Scheme()->NewDevicesNotify();
    for (std::uint32_t b = 30; b < 39; ++b) h.Scheme()->ReportBadBlock(0x2, b);
    EXPECT_EQ(HostErrorOf([&] { h.Translate(31); }).code, 40) << "any socket, in the job or not";
    schemetest::ExpectClean(h);
}

TEST(RequiredGood, LastSocketLostInTheRange)
{
    // The engine stops on a nonzero answer; the check after detection agrees.
    SchemeHarness h(MakeCase("last", kMirowen, Geometry::LargePage2k(64, 8), 6, {}, 0x3));
    h.Construct();
    h.Initialize();
    BadBlockMgr& s = *h.Scheme();
    s.NewDevicesNotify();
    EXPECT_EQ(s.ReportBadBlock(0x1, 2), 0);
    EXPECT_EQ(s.ReportBadBlock(0x2, 12), 0);
    EXPECT_EQ(s.ReportBadBlock(0x2, 5), 1);
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    EXPECT_TRUE(s.BadBlocksReadNotify());
    s.NewDevicesNotify();
    EXPECT_FALSE(s.BadBlocksReadNotify()) << "a new pass starts afresh";
    schemetest::ExpectClean(h);
}

TEST(RequiredGood, ReportBeforeInitializeIsAnInternalError)
{
    SchemeHarness h(MakeCase("early", kRGB, Geometry::LargePage2k(64, 8), 6));
    h.Construct();
    const sim::HostError e = HostErrorOf([&] { h.Scheme()->ReportBadBlock(0x1, 3); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "not intialized");
    schemetest::ExpectClean(h);
}

// ---- Initialize: page shape, settings, mark array ----

TEST(RequiredGood, OnlyLargePageDevices)
{
    const Geometry geos[] = {Geometry::ThisPart(64), Geometry::SmallPage512(64), Geometry::Bus16(64)};
    for (unsigned long id : {kMirowen, kRGB}) {
        for (const Geometry& g : geos) {
            SchemeHarness h(RgbCase("small_spare", g, 2, {}, 1, 2));
            h.Host().SetSetting("Bad block handling type", id);
            h.Construct();
            const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
            EXPECT_EQ(e.code, 553);
            EXPECT_EQ(e.text, "Only Large page devices supportted by this BBM now") << id << " " << g.spare_words;
            schemetest::ExpectClean(h);
        }
    }
}

TEST(RequiredGood, RangeSettingsAreMandatory)
{
    struct Row {
        bool start;
        bool count;
        const char* text;
    };
    const Row rows[] = {
        {false, true, "Missed Special Feature 'Required good block area: Start block'"},
        {false, false, "Missed Special Feature 'Required good block area: Start block'"},
        {true, false, "Missed Special Feature 'Required good block area: Number of blocks'"},
    };
    for (const Row& r : rows) {
        SchemeCase c = MakeCase("settings", kRGB, Geometry::LargePage2k(64, 8), 2);
        if (r.start) c.settings.push_back({"Required good block area: Start block", 3});
        if (r.count) c.settings.push_back({"Required good block area: Number of blocks", 3});
        SchemeHarness h(c);
        h.Construct();
        const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, r.text);
        schemetest::ExpectClean(h);
    }
    // A range past the device is refused by the base settings check first.
    SchemeHarness h(RgbCase("past", Geometry::LargePage2k(64, 8), 2, {}, 60, 5));
    h.Construct();
    const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "NeededGoodBlock area exceeds device size.");
    schemetest::ExpectClean(h);
}

struct ArrayCase {
    const char* name;
    unsigned long id;
    Geometry geo;
    std::vector<std::uint32_t> words;
    unsigned short code;
};

// Test output names the case, not its bytes.
void PrintTo(const ArrayCase& c, std::ostream* os) { *os << c.name; }

class MarkArray : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(MarkArray, BuiltButNotOffered)
{
    const ArrayCase& ac = GetParam();
    SchemeHarness h(RgbCase(ac.name, ac.geo, 2, {}, 1, 1));
    h.Host().SetSetting("Bad block handling type", ac.id);
    h.Construct();
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
    h.Initialize();
    EXPECT_FALSE(h.Scheme()->HasSpecialBBmark());
    const unsigned short* codes = h.Scheme()->GetSpecialBBmark();
    ASSERT_NE(codes, nullptr);
    for (std::uint32_t w = 0; w < 64; ++w) {
        const unsigned short want = w == 63 ? 15 : skiptest::Contains(ac.words, w) ? ac.code : 0;
        EXPECT_EQ(codes[w], want) << ac.name << " word " << w;
    }
    h.Initialize();
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), codes) << "a second Initialize keeps the array";
    EXPECT_EQ(h.Host().AllocationsOutstanding(), 1u);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, MarkArray,
    ::testing::Values(ArrayCase{"mirowen_bus8", kMirowen, Geometry::LargePage2k(64), {5, 21, 37, 53}, 4},
                      ArrayCase{"rgb_bus8", kRGB, Geometry::LargePage2k(64), {5}, 3},
                      ArrayCase{"mirowen_bus16", kMirowen, Bus16Spare64(64), {0}, 1},
                      ArrayCase{"rgb_bus16", kRGB, Bus16Spare64(64), {0}, 1}),
    [](const ::testing::TestParamInfo<ArrayCase>& i) { return i.param.name; });

TEST(RequiredGood, NoHostMemoryMeansNoArray)
{
    SchemeHarness h(MakeCase("no_memory", kMirowen, Geometry::LargePage2k(64, 8), 4, {{{20}, {}, {}, {}}}));
    h.Construct();
    h.Host().FailAllocFrom(1);
    h.Initialize();
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
    h.Host().FailAllocFrom(0);
    EXPECT_FALSE(h.Detect());
    schemetest::ExpectClean(h);
}

TEST(RequiredGood, OtherDeviceWidthIsRefused)
{
    Geometry g = Bus16Spare64(64);
    g.word_bits = 32;
    SchemeHarness h(MakeCase("bus32", kMirowen, g, 2));
    h.Construct();
    const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "device data width specified niether 16 nor 8!?");
    schemetest::ExpectClean(h);
}

// ---- invariants over random bad-block lists ----

class RequiredGoodRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(RequiredGoodRandom, LayoutAndInvariants)
{
    const skiptest::SeededCase& rc = GetParam();
    const Geometry& g = rc.geo;
    std::mt19937 rng(rc.seed);
    for (int round = 0; round < 5; ++round) {
        std::uint32_t start = 0;
        std::uint32_t count = 10;
        if (rc.id == kRGB) {
            start = rng() % (g.dev_blocks / 2);
            count = 1 + rng() % 12;
        }
        const auto inRange = [&](std::uint32_t b) { return b >= start && b < start + count; };
        const std::uint32_t img = 1 + rng() % (g.dev_blocks - g.blk_bad_max);
        SchemeCase c = RgbCase("seed " + std::to_string(rc.seed) + " round " + std::to_string(round), g, img, {},
                               start, count);
        c.schemeId = rc.id;
        c.lanes = 1u + rng() % 15u;
        c.windowBlocks = rng() % 2 ? 0 : 4;
        unsigned expectLeft = 0;
        bool anyLeft = false;
        for (int lane = 0; lane < 4; ++lane) {
            auto& bad = c.bad[lane];
            bad = skiptest::RandomBlocks(rng, rng() % 8 == 0 ? 0 : 1, g.dev_blocks, rng() % (g.blk_bad_max / 2));
            if (rng() % 3 == 0) bad.push_back(start + rng() % count);
            if (!((c.lanes >> lane) & 1)) continue;
            // A lane that keeps nothing inside the range and fits the maximum.
            if (!anyLeft && lane == 3) bad.erase(std::remove_if(bad.begin(), bad.end(), inRange), bad.end());
            std::vector<std::uint32_t> listed;
            for (std::uint32_t b : bad)
                if (!inRange(b)) listed.push_back(b);
            const bool fails = std::any_of(bad.begin(), bad.end(), inRange) || listed.size() > g.blk_bad_max ||
                               skiptest::Contains(listed, 0);
            if (!fails) {
                expectLeft |= 1u << lane;
                anyLeft = true;
            }
        }
        if (!anyLeft) continue;   // the last socket lost inside the range is its own test
        SchemeHarness h(c);
        h.Run();
        EXPECT_EQ(h.Host().LanesInJob(), expectLeft) << c.name;
        const std::uint32_t n = std::min(img, g.dev_blocks - g.blk_bad_max);
        EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), n);
        for (int lane = 0; lane < 4; ++lane) {
            if (!((expectLeft >> lane) & 1)) continue;
            for (std::uint32_t k = 0; k < n; ++k)
                ASSERT_EQ(h.ProgrammedAt(lane, k), NthGoodFrom(c.bad[lane], 0, k))
                    << c.name << " lane " << lane << " logical " << k;
        }
        EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, n)) << c.name;
        schemetest::ExpectClean(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RequiredGoodRandom,
                         ::testing::ValuesIn(skiptest::SeededCases({Geometry::LargePage2k(96, 12), Bus16Spare64(80, 12)},
                                                                   {{kMirowen, "mirowen"}, {kRGB, "rgb"}}, 51, 2)),
                         skiptest::SeededCaseName);

}  // namespace
