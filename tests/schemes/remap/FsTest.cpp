// "File System style": the reserve at the top of the device, the map page
// in block 0 page 0 after the image's first eight bytes, its job-log
// lines, its refused settings and its socket checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "BBMgr_FS.h"
#include "RemapTestUtil.h"
#include "TableTestUtil.h"

namespace {

using remaptest::Bytes;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using skiptest::LogHas;

constexpr skiptest::CaseFor Case{remaptest::kFs};

std::uint32_t RbaStart(const Geometry& g) { return g.dev_blocks - g.blk_bad_max; }

// The map page a lane must get, from the image and the rule alone.
Bytes ExpectedMapPage(SchemeHarness& h, const std::vector<std::uint32_t>& bad, bool highFirst)
{
    return remaptest::FsMapPage(h.ImagePage(0, 0), remaptest::FsEntries(bad, RbaStart(h.Case().geo)), highFirst);
}

struct MapCase {
    const char* name;
    Geometry geo;
    BadLists bad;
    int hostFlag8;            // -1: not set
    Bytes lane0Entries;       // lane 0's bytes from byte 8, literally
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class FsMapPage : public ::testing::TestWithParam<MapCase> {};

TEST_P(FsMapPage, BlockZeroPageZeroByteForByte)
{
    const MapCase& m = GetParam();
    SchemeHarness h(Case(m.name, m.geo, 2, m.bad));
    if (m.hostFlag8 >= 0) h.Host().SetSystemFlag(8, m.hostFlag8);
    h.Run();
    ASSERT_EQ(h.Host().LanesInJob(), 0xFu);
    const bool highFirst = m.geo.word_bits == 16 && m.hostFlag8 <= 0;
    const std::uint32_t n = m.geo.PageBytes();
    for (int lane = 0; lane < 4; ++lane) {
        const Bytes want = ExpectedMapPage(h, m.bad[lane], highFirst);
        const Bytes got = tabletest::Programmed(h, lane, 0, 0);
        ASSERT_EQ(got.size(), n) << "lane " << lane;
        EXPECT_EQ(tabletest::FirstDiff(got, want), -1) << "lane " << lane;
        if (lane == 0) {
            // The image's first eight bytes, the literal entries, then 0xFF.
            const Bytes image = h.ImagePage(0, 0);
            EXPECT_TRUE(std::equal(image.begin(), image.begin() + 8, got.begin()));
            EXPECT_TRUE(std::equal(m.lane0Entries.begin(), m.lane0Entries.end(), got.begin() + 8));
            EXPECT_TRUE(std::all_of(got.begin() + 8 + static_cast<std::ptrdiff_t>(m.lane0Entries.size()), got.end(),
                                    [](std::uint8_t b) { return b == 0xFF; }));
        }
        // Every other page the image's.
        EXPECT_EQ(tabletest::Programmed(h, lane, 0, 1), h.ImagePage(0, 1)) << "lane " << lane;
        // Translation by the map: each listed block on its replacement.
        for (auto [bad, repl] : remaptest::FsEntries(m.bad[lane], RbaStart(m.geo)))
            EXPECT_EQ(h.Translate(bad)[static_cast<std::size_t>(lane)], repl) << "lane " << lane << " block " << bad;
    }
    // Read-back of block 0 page 0 lands at the image page's place.
    const Bytes map0 = tabletest::Programmed(h, 0, 0, 0);
    EXPECT_TRUE(std::equal(map0.begin(), map0.end(), h.ReadBack().begin()));
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FsMapPage,
    ::testing::Values(
        MapCase{"no_bad_blocks", Geometry::ThisPart(2048, 20), {}, -1, {}},
        // RBA 2028..2047: 5 -> 2028; 2030, listed second, -> 2029.
        MapCase{"bad_5_and_2030", Geometry::ThisPart(2048, 20), {{{5, 2030}, {}, {5}, {2047}}}, -1,
                {0x05, 0x00, 0xEC, 0x07, 0xEE, 0x07, 0xED, 0x07}},
        // 5's candidate 2028 is listed: 5 -> 2029, 2028 -> 2030.
        MapCase{"bad_5_and_2028", Geometry::ThisPart(2048, 20), {{{5, 2028}, {2028, 2029}, {}, {1, 2, 3}}}, -1,
                {0x05, 0x00, 0xED, 0x07, 0xEC, 0x07, 0xEE, 0x07}},
        // RBA 60..63 of a 16-bit part: 3 -> 60, 62 -> 61.
        MapCase{"bus16_flag8_clear", Geometry::Bus16(64, 4), {{{3, 62}, {}, {63}, {}}}, 0,
                {0x00, 0x03, 0x00, 0x3C, 0x00, 0x3E, 0x00, 0x3D}},
        MapCase{"bus16_flag8_set", Geometry::Bus16(64, 4), {{{3, 62}, {}, {63}, {}}}, 1,
                {0x03, 0x00, 0x3C, 0x00, 0x3E, 0x00, 0x3D, 0x00}}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return i.param.name; });

TEST(Fs, JobLogLinesAndTheOfferedBlocks)
{
    SchemeHarness h(Case("log", Geometry::ThisPart(2048, 20), 3));
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    const auto& log = h.Host().JobLog();
    EXPECT_TRUE(LogHas(log, "No image page get.\n"));
    EXPECT_TRUE(LogHas(log, "m_usRBAStartNo=2028, m_usRBABlkAmount=20"));
    EXPECT_TRUE(LogHas(log, "m_usUBAStartNo=0"));
    // 4320 bytes x 2028 blocks x 64 pages.
    EXPECT_TRUE(LogHas(log, "Max user data size = 560701440 bytes"));
    EXPECT_EQ(s.NumBlocksProgGet(), 3u);
    EXPECT_EQ(s.NumBlocksReadGet(), 3u);
    schemetest::ExpectClean(h);
    EXPECT_TRUE(testsupport::ConsoleHas("BBMgrFS: dtor"));
}

TEST(Fs, OffersTheUserAreaAtMost)
{
    // Image and device of 16 blocks, 4 reserved: 12 offered; the user-data
    // size check is kept out of the way by a size the user area holds.
    SchemeHarness h(Case("offered", Geometry::SmallPage512(16, 4), 16));
    h.Host().SetImageSizeText("1");
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    EXPECT_EQ(s.NumBlocksProgGet(), 12u);
    EXPECT_EQ(s.NumBlocksReadGet(), 12u);
    schemetest::ExpectClean(h);
}

struct RefusedCase {
    const char* name;
    Geometry geo;
    std::uint32_t imageBlocks;
    int code;
    const char* text;   // the whole text, or its start for 41
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class FsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FsRefused, InitializeRaises)
{
    const RefusedCase& r = GetParam();
    SchemeHarness h(Case(r.name, r.geo, r.imageBlocks));
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, r.code);
    EXPECT_EQ(e.text.rfind(r.text, 0), 0u) << e.text;
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FsRefused,
    ::testing::Values(RefusedCase{"image_past_device", Geometry::SmallPage512(8, 2), 9, 553,
                                  "Image blks exceed device blks"},
                      RefusedCase{"no_device_blocks", Geometry::SmallPage512(0, 0), 0, 553,
                                  "UBA area exceeds device size."},
                      // A reserve larger than the device, not a start block that wrapped.
                      RefusedCase{"reserve_past_device", Geometry::SmallPage512(8, 10), 2, 553,
                                  "RBA area exceeds device size."},
                      RefusedCase{"reserve_is_device", Geometry::SmallPage512(8, 8), 2, 553,
                                  "UBA start block is in RBA area."},
                      // (4320 - 8) / 4 = 1078 entries fit this part's page.
                      RefusedCase{"entries_past_the_page", Geometry::ThisPart(2048, 1079), 1, 553,
                                  "Max bad blocks 1079 exceed the 1078 entries of the FS map page"},
                      // 12 user blocks hold less than 13 image blocks.
                      RefusedCase{"image_past_user_area", Geometry::SmallPage512(16, 4), 13, 41,
                                  "User data image size exceeds maximum available size"}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return i.param.name; });

TEST(Fs, AsManyEntriesAsThePageHoldsAreTaken)
{
    SchemeHarness h(Case("full_page", Geometry::ThisPart(2048, 1078), 1));
    h.Construct();
    h.Initialize();
    schemetest::ExpectClean(h);
}

TEST(Fs, FailedAllocationsRaiseTheirTexts)
{
    for (auto [from, text] : {std::pair<unsigned long, const char*>{1, "Allocation of FS map Failed."},
                              {2, "Allocation of FS map page 0 Failed."},
                              {8, "Allocation of FS map page 0 Failed."}}) {
        SchemeHarness h(Case(text, Geometry::SmallPage512(16, 4), 2));
        h.Construct();
        h.Host().FailAllocFrom(from);
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << from;
        EXPECT_EQ(e.text, text) << from;
        h.Host().FailAllocFrom(0);
        // What was given back before the failure goes back at destruction.
        schemetest::ExpectClean(h);
    }
}

TEST(Fs, BadBlockZeroFailsTheSocketWithBothReportsAndStillBuildsItsMap)
{
    const Geometry g = Geometry::ThisPart(2048, 20);
    SchemeHarness h(Case("block0", g, 1, {{{}, {0, 7}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0xDu);
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Block 0 is bad on Skt3"));
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Block 0 for map table is bad on DUT2."));
    const auto& r = h.Host().FailReports();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].mask, 2u);
    EXPECT_EQ(r[0].value, 1u);
    EXPECT_EQ(r[1].op, 6);
    EXPECT_EQ(r[1].mask, 2u);
    EXPECT_EQ(r[1].address, 0u);
    EXPECT_EQ(r[1].value, 0u);
    // 0 -> 2028, 7 -> 2029.
    const Bytes page = tabletest::PageFor(h, 1, 0, 0);
    const Bytes entries = {0x00, 0x00, 0xEC, 0x07, 0x07, 0x00, 0xED, 0x07, 0xFF};
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), page.begin() + 8));
    schemetest::ExpectClean(h);
}

TEST(Fs, OnlySocketLeftWithBadBlockZeroEndsTheJob)
{
    SchemeHarness h(Case("last", Geometry::SmallPage512(16, 4), 1, {{{0}, {}, {}, {}}}, 0x1));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    // The base check already took the last socket: no map is built.
    EXPECT_EQ(h.Host().FailReports().size(), 1u);
    schemetest::ExpectClean(h);
}

TEST(Fs, ListLongerThanTheReserveFailsTheSocketInTheMapBuild)
{
    // Five listed blocks against a reserve of four, handed straight to the
    // map build (the base check would cut the list first).
    SchemeHarness h(Case("reserve", Geometry::SmallPage512(16, 4), 1));
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    s.NewDevicesNotify();
    for (unsigned long b : {2ul, 3ul, 4ul, 5ul, 6ul}) s.ReportBadBlock(0x1, b);
    EXPECT_FALSE(static_cast<BBMgrFS&>(s).BMPBufferGenerate());
    EXPECT_TRUE(LogHas(h.Host().JobLog(),
                       "Reserved block array too small, too many bad blocks, need:5 blocks on DUT1 \n"));
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 1u);
    EXPECT_EQ(h.Host().FailReports()[0].value, 1u);
    // Its map stays empty.
    const Bytes page = tabletest::PageFor(h, 0, 0, 0);
    EXPECT_TRUE(std::all_of(page.begin() + 8, page.end(), [](std::uint8_t b) { return b == 0xFF; }));
    schemetest::ExpectClean(h);
}

TEST(Fs, ANewDeviceSetLeavesNoOldEntry)
{
    SchemeHarness h(Case("again", Geometry::SmallPage512(32, 4), 1, {{{3, 9}, {}, {}, {}}}));
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    h.Detect();
    s.NewDevicesNotify();
    s.ReportBadBlock(0x1, 5);
    EXPECT_FALSE(s.BadBlocksReadNotify());
    const Bytes want = remaptest::FsMapPage(h.ImagePage(0, 0), {{5, 28}}, false);
    EXPECT_EQ(tabletest::FirstDiff(tabletest::PageFor(h, 0, 0, 0), want), -1);
    schemetest::ExpectClean(h);
}

// Random bad-block lists (fixed seeds), spread over the device or
// clustered at the reserve and at the user area's end, on every geometry:
// the harness invariants hold and each socket in the job holds its map and
// its data on the replacements.
TEST(Fs, RandomBadBlocksKeepTheInvariants)
{
    const Geometry geos[] = {Geometry::ThisPart(24, 4), Geometry::LargePage2k(32, 6), Geometry::SmallPage512(64, 12),
                             Geometry::Bus16(32, 6)};
    unsigned seed = 0;
    for (const Geometry& g : geos) {
        const std::uint32_t start = RbaStart(g);
        const auto check = [&](SchemeHarness& h) {
            const SchemeCase& c = h.Case();
            const unsigned left = skiptest::LanesLeftByBaseCheck(c);
            EXPECT_EQ(h.Host().LanesInJob(), left) << c.name;
            for (int lane = 0; lane < 4; ++lane) {
                if (!((left >> lane) & 1)) continue;
                const auto& bad = c.bad[static_cast<std::size_t>(lane)];
                EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, 0, 0),
                                               ExpectedMapPage(h, bad, g.word_bits == 16)),
                          -1)
                    << c.name << " lane " << lane;
                for (auto [b, repl] : remaptest::FsEntries(bad, start)) {
                    if (b >= start) continue;
                    EXPECT_EQ(h.ProgrammedAt(lane, b), repl) << c.name << " lane " << lane << " " << b;
                }
            }
        };
        // Spread; the reserve and the blocks just below it; the image's start.
        for (auto [lo, hi] : {std::pair<std::uint32_t, std::uint32_t>{0, g.dev_blocks}, {start - 4, g.dev_blocks},
                              {0, 10}}) {
            const auto draw = [&, lo = lo, hi = hi](std::mt19937& rng) {
                const std::uint32_t n = std::uniform_int_distribution<std::uint32_t>(0, g.blk_bad_max + 1)(rng);
                return skiptest::RandomBlocks(rng, lo, hi, n);
            };
            remaptest::RandomJobs(Case("random", g, start), &seed, 3, draw, check);
        }
    }
}

}  // namespace
