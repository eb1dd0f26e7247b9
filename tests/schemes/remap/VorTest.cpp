// The VOR no-map boot-area schemes: the boot-area table and the refused
// geometries, the replacements from the top of the boot area, the socket
// limits of both styles, the selection switched out above the user area.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>

#include "RemapTestUtil.h"
#include "TableTestUtil.h"

namespace {

using remaptest::kVor;
using remaptest::kVorConfig;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using skiptest::LogHas;
using skiptest::MakeCase;

constexpr const char* kAllowed = "# of Allowable Bad Blocks in Boot Area";

std::vector<std::uint32_t> Range(std::uint32_t from, std::uint32_t to)
{
    std::vector<std::uint32_t> v(to - from);
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Every lane's translation of the user area: each bad user block on its
// replacement, every other block on itself.
void ExpectMaps(SchemeHarness& h, std::uint32_t a, std::uint32_t v)
{
    std::array<std::map<std::uint32_t, std::uint32_t>, 4> repl;
    for (int lane = 0; lane < 4; ++lane) repl[lane] = remaptest::VorReplacements(h.Case().bad[lane], a, v);
    for (std::uint32_t k = 0; k < a - v; ++k) {
        const auto phys = h.Translate(k);
        for (int lane = 0; lane < 4; ++lane) {
            auto it = repl[lane].find(k);
            EXPECT_EQ(phys[static_cast<std::size_t>(lane)], it == repl[lane].end() ? k : it->second)
                << h.Case().name << " lane " << lane << " logical " << k;
        }
    }
}

struct TableRow {
    const char* name;
    Geometry geo;
    std::uint32_t a;
    std::uint32_t v;
};

void PrintTo(const TableRow& r, std::ostream* os) { *os << r.name; }

const TableRow kRows[] = {
    {"small_page_512x32", Geometry::SmallPage512(1024, 40), 1024, 32},
    {"large_page_2048x64", Geometry::LargePage2k(512, 40), 512, 32},
    {"this_part_4096x64", Geometry::ThisPart(2048, 40), 256, 16},
};

class VorTable : public ::testing::TestWithParam<TableRow> {};

TEST_P(VorTable, BootAreaAndReserveOfTheGeometry)
{
    const TableRow& r = GetParam();
    for (unsigned long id : {kVor, kVorConfig}) {
        // Bad blocks: the reserve's top and one below it, and two user blocks.
        const BadLists bad = {{{5, 9, r.a - 1, r.a - 3}, {}, {r.a - r.v - 1}, {r.a}}};
        SchemeHarness h(MakeCase(r.name, id, r.geo, 1, bad));
        BadBlockMgr& s = h.Construct();
        h.Initialize();
        ASSERT_FALSE(h.Detect());
        EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
        EXPECT_EQ(s.NumBlocksProgGet(), 1u);
        // 5 -> A - 2, 9 -> A - 4; the last user block -> A - 1.
        EXPECT_EQ(h.Translate(5)[0], r.a - 2);
        EXPECT_EQ(h.Translate(9)[0], r.a - 4);
        EXPECT_EQ(h.Translate(r.a - r.v - 1)[2], r.a - 1);
        ExpectMaps(h, r.a, r.v);
        // Everything from A - V up leaves programming, committed.
        const auto& changes = h.Host().SelectionChanges();
        ASSERT_EQ(changes.size(), r.geo.dev_blocks - (r.a - r.v));
        EXPECT_EQ(changes.front(), "map 1 block " + std::to_string(r.a - r.v) + " out");
        EXPECT_EQ(changes.back(), "map 1 block " + std::to_string(r.geo.dev_blocks - 1) + " out");
        EXPECT_FALSE(h.Host().IsSelected(1, r.a - r.v));
        EXPECT_TRUE(h.Host().IsSelected(1, r.a - r.v - 1));
        schemetest::ExpectClean(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Geometries, VorTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TableRow>& i) { return i.param.name; });

struct RefusedGeometry {
    const char* name;
    Geometry geo;
};

void PrintTo(const RefusedGeometry& r, std::ostream* os) { *os << r.name; }

class VorRefused : public ::testing::TestWithParam<RefusedGeometry> {};

TEST_P(VorRefused, ConstructionRaises40)
{
    for (unsigned long id : {kVor, kVorConfig}) {
        SchemeHarness h(MakeCase(GetParam().name, id, GetParam().geo, 1));
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Construct(); });
        EXPECT_EQ(e.code, 40);
        EXPECT_EQ(e.text, "Device with these parameters is not found in table");
        // Nothing is left of the object: no pool block, no map.
        schemetest::ExpectClean(h);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, VorRefused,
    ::testing::Values(RefusedGeometry{"bus16_1024x64", Geometry::Bus16(1024, 20)},
                      RefusedGeometry{"spare_only_differs_2048x32", Geometry{512, 32, 2048, 64, 8, 20}},
                      // Fewer blocks than the boot area: the reserve would lie past the device.
                      RefusedGeometry{"this_part_255_blocks", Geometry::ThisPart(255, 20)},
                      RefusedGeometry{"this_part_64_blocks", Geometry::ThisPart(64, 20)},
                      RefusedGeometry{"large_page_511_blocks", Geometry::LargePage2k(511, 20)}),
    [](const ::testing::TestParamInfo<RefusedGeometry>& i) { return i.param.name; });

TEST(Vor, ThisPartEdgeCases)
{
    // No bad blocks; 5 and 9; 5 and 255 (255 is stepped over).
    SchemeHarness h(MakeCase("edges", kVor, Geometry::ThisPart(2048, 40), 1, {{{}, {5, 9}, {5, 255}, {}}}));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    for (std::uint32_t k = 0; k < 240; ++k) EXPECT_EQ(h.Translate(k)[0], k);
    EXPECT_EQ(h.Translate(5)[1], 255u);
    EXPECT_EQ(h.Translate(9)[1], 254u);
    EXPECT_EQ(h.Translate(5)[2], 254u);
    EXPECT_EQ(h.Translate(6)[2], 6u);
    ExpectMaps(h, 256, 16);
    EXPECT_EQ(h.Host().Commits(), 1u);
    schemetest::ExpectClean(h);
    EXPECT_TRUE(testsupport::ConsoleHas("BBMgrVOR_No_Map: dtor"));
    EXPECT_TRUE(testsupport::ConsoleHas("BadBlockMgr: dtor"));
}

TEST(Vor, AnImageOf100BlocksOffers100)
{
    for (unsigned long id : {kVor, kVorConfig}) {
        SchemeHarness h(MakeCase("img100", id, Geometry::ThisPart(2048, 40), 100));
        BadBlockMgr& s = h.Construct();
        h.Initialize();
        EXPECT_EQ(s.NumBlocksProgGet(), 100u);
        EXPECT_EQ(s.NumBlocksReadGet(), 100u);
        schemetest::ExpectClean(h);
    }
    EXPECT_TRUE(testsupport::ConsoleHas("BBMgrVOR_No_Map_Config: dtor"));
}

TEST(Vor, NoMapStyleAllowsTheReserveWhereverTheBadBlocksLie)
{
    // Lane 0: 16 user blocks (the reserve just suffices); lane 1: 17 user
    // blocks (the 17th would need a 17th reserve block); lane 2: 10 user and
    // 6 above the boot area; lane 3: 11 user and 6 above.
    std::vector<std::uint32_t> l2 = Range(20, 30), l3 = Range(20, 31);
    for (std::uint32_t b : {300u, 400u, 500u, 600u, 700u, 2047u}) {
        l2.push_back(b);
        l3.push_back(b);
    }
    const BadLists bad = {{Range(1, 17), Range(1, 18), l2, l3}};
    SchemeHarness h(MakeCase("limit", kVor, Geometry::ThisPart(2048, 40), 24, bad));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0x5u);
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Too many bad blocks in SKT3 (17 bad blks)"));
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Too many bad blocks in SKT1 (17 bad blks)"));
    ASSERT_EQ(h.Host().FailReports().size(), 2u);
    for (const auto& r : h.Host().FailReports()) {
        EXPECT_EQ(r.op, 6);
        EXPECT_EQ(r.address, 0u);
        EXPECT_EQ(r.value, 1u);
    }
    // Lane 0's sixteen bad blocks took the whole reserve, top down.
    for (std::uint32_t k = 1; k < 17; ++k) EXPECT_EQ(h.ProgrammedAt(0, k), 256 - k) << k;
    for (std::uint32_t k = 20; k < 24; ++k) EXPECT_EQ(h.ProgrammedAt(2, k), 256 - (k - 19)) << k;
    schemetest::ExpectClean(h);
}

TEST(Vor, ConfigStyleCountsOnlyTheBootArea)
{
    // Allowed 4: five bad blocks below 256 fail; four below and three above
    // pass; a lane out of the job is not looked at.
    SchemeCase c = MakeCase("config", kVorConfig, Geometry::ThisPart(2048, 40), 8,
                            {{{1, 2, 3, 4, 250}, {1, 2, 3, 255, 256, 300, 2000}, {}, {}}});
    c.settings.push_back({kAllowed, 4});
    SchemeHarness h(c);
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xEu);
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Too many bad blocks in Boot Storage Area of SKT4 (5 bad blks)"));
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 1u);
    // Lane 1: 1, 2, 3 -> 254, 253, 252 (255 is bad).
    for (std::uint32_t k = 1; k < 4; ++k) EXPECT_EQ(h.ProgrammedAt(1, k), 255 - k) << k;
    schemetest::ExpectClean(h);
}

TEST(Vor, ConfigStyleDefaultsToTheReserve)
{
    SchemeHarness h(MakeCase("default", kVorConfig, Geometry::ThisPart(2048, 40), 2,
                             {{Range(1, 17), Range(1, 18), {}, {}}}));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xDu);
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Too many bad blocks in Boot Storage Area of SKT3 (17 bad blks)"));
    schemetest::ExpectClean(h);
}

TEST(Vor, AReserveUsedUpEndsTheJobOnlyForASocketStillInIt)
{
    // Config with 20 allowed: a lane with 17 bad user blocks still in the
    // job needs a 17th reserve block, and the job ends with 40.
    {
        SchemeCase c = MakeCase("in_job", kVorConfig, Geometry::ThisPart(2048, 40), 2, {{{}, Range(1, 18), {}, {}}});
        c.settings.push_back({kAllowed, 20});
        SchemeHarness h(c);
        h.Construct();
        h.Initialize();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Detect(); });
        EXPECT_EQ(e.code, 40);
        EXPECT_EQ(e.text, "Too many bad blocks in Device");
        schemetest::ExpectClean(h);
    }
    // The same lane with a bad block 0 has already failed: nothing is
    // raised and the other sockets go on.
    {
        std::vector<std::uint32_t> bad = Range(0, 18);
        SchemeCase c = MakeCase("failed", kVorConfig, Geometry::ThisPart(2048, 40), 2, {{{}, bad, {}, {}}});
        c.settings.push_back({kAllowed, 20});
        SchemeHarness h(c);
        h.Run();
        EXPECT_EQ(h.Host().LanesInJob(), 0xDu);
        EXPECT_TRUE(LogHas(h.Host().JobLog(), "Block 0 is bad on Skt3"));
        schemetest::ExpectClean(h);
    }
}

TEST(Vor, ALaneOverItsLimitNeverEndsTheJob)
{
    // No Map style, 17 bad user blocks: the lane fails; its map needs a 17th
    // reserve block, which ends nothing.
    SchemeHarness h(MakeCase("over", kVor, Geometry::ThisPart(2048, 40), 20, {{{}, {}, Range(3, 20), {7}}}));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xBu);
    EXPECT_EQ(h.ProgrammedAt(2, 5), -1);
    EXPECT_EQ(h.ProgrammedAt(3, 7), 255);
    schemetest::ExpectClean(h);
}

TEST(Vor, ASocketOverTheListMaximumIsReportedOnce)
{
    // 42 bad blocks with a maximum of 40: the detection check fails the
    // socket; the reserve check does not report it again.
    SchemeHarness h(MakeCase("over_max", kVor, Geometry::ThisPart(2048, 40), 2, {{{}, {}, Range(1, 43), {}}}));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xBu);
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 1u << 2);
    for (const std::string& line : h.Host().JobLog()) EXPECT_EQ(line.rfind("Too many bad blocks in SKT", 0), std::string::npos) << line;
    schemetest::ExpectClean(h);
}

TEST(Vor, LastSocketOverItsLimitEndsTheDetection)
{
    SchemeHarness h(MakeCase("last", kVor, Geometry::ThisPart(2048, 40), 2, {{Range(1, 18), {}, {}, {}}}, 0x1));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    schemetest::ExpectClean(h);
}

// Random bad-block lists (fixed seeds) spread over the device or clustered
// in the reserve, at the user area's end and in the image, on the three
// table geometries in both styles: the invariants hold and every socket in
// the job holds its data on the blocks the rule gives.
TEST(Vor, RandomBadBlocksKeepTheInvariants)
{
    const TableRow rows[] = {
        {"small", Geometry::SmallPage512(1040, 24), 1024, 32},
        {"large", Geometry::LargePage2k(512, 24), 512, 32},
        {"this", Geometry::ThisPart(260, 20), 256, 16},
    };
    constexpr std::uint32_t kImage = 12;
    unsigned seed = 0;
    for (const TableRow& r : rows) {
        const std::uint32_t user = r.a - r.v;
        for (unsigned long id : {kVor, kVorConfig}) {
            const auto check = [&](SchemeHarness& h) {
                const SchemeCase& c = h.Case();
                for (int lane = 0; lane < 4; ++lane) {
                    const auto& bad = c.bad[static_cast<std::size_t>(lane)];
                    const auto inBoot = std::count_if(bad.begin(), bad.end(), [&](auto b) { return b < r.a; });
                    const bool over = id == kVor ? bad.size() > r.v : static_cast<std::uint32_t>(inBoot) > r.v;
                    const bool stays = ((c.lanes >> lane) & 1) && !over && bad.size() <= r.geo.blk_bad_max;
                    EXPECT_EQ((h.Host().LanesInJob() >> lane) & 1, stays ? 1u : 0u) << c.name << " lane " << lane;
                    if (!stays) continue;
                    const auto repl = remaptest::VorReplacements(bad, r.a, r.v);
                    for (std::uint32_t k = 0; k < kImage; ++k) {
                        auto it = repl.find(k);
                        const bool isBad = std::find(bad.begin(), bad.end(), k) != bad.end();
                        const std::int64_t want = it != repl.end() ? std::int64_t{it->second}
                                                  : isBad          ? -1
                                                                   : std::int64_t{k};
                        EXPECT_EQ(h.ProgrammedAt(lane, k), want) << c.name << " lane " << lane << " logical " << k;
                    }
                }
            };
            // Spread (block 0 kept good); the reserve and the user area's
            // end; the image and the reserve.
            const std::function<std::vector<std::uint32_t>(std::mt19937&, std::uint32_t)> draws[] = {
                [&](std::mt19937& rng, std::uint32_t n) { return skiptest::RandomBlocks(rng, 1, r.geo.dev_blocks, n); },
                [&](std::mt19937& rng, std::uint32_t n) { return skiptest::RandomBlocks(rng, user - 4, r.a, n); },
                [&](std::mt19937& rng, std::uint32_t n) {
                    auto bad = skiptest::RandomBlocks(rng, 1, kImage, n / 2);
                    for (std::uint32_t b : skiptest::RandomBlocks(rng, user, r.a, n - n / 2)) bad.push_back(b);
                    return bad;
                },
            };
            for (const auto& draw : draws) {
                const auto drawLane = [&](std::mt19937& rng) {
                    return draw(rng, std::uniform_int_distribution<std::uint32_t>(0, r.v + 2)(rng));
                };
                remaptest::RandomJobs(MakeCase(r.name, id, r.geo, kImage), &seed, 2, drawLane, check);
            }
        }
    }
}

}  // namespace
