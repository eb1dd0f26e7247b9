// "1000 Logical Block Skip" and "1000 Logical Block Skip 2.0" through the
// scheme harness: the zone layout of both numberings, the zone limit, the
// zone that runs out of spare blocks, the settings and errors, and the
// invariants over random bad-block lists on several page shapes.
#include <gtest/gtest.h>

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

constexpr unsigned long kZone1000 = 0x15;   // zone 0 holds 1001 logical blocks
constexpr unsigned long kZone2 = 0x36;      // every zone holds 1000

// Whole-device images stay small with one page per block; the zone layout
// does not depend on the pages.
Geometry Thin(Geometry g)
{
    g.pages_per_blk = 1;
    return g;
}

// Zone of logical block L and its index inside the zone, from the two
// numberings' descriptions.
std::uint32_t ZoneOf(unsigned long id, std::uint32_t L)
{
    // L = 0 is answered before the division because L - 1 would wrap for an unsigned value. In the
    // first numbering 1000 gives 999 / 1000 = zone 0 and 1001 gives zone 1; in the second 1000 is
    // already in zone 1.
    if (id == kZone2) return L / 1000;
    return L == 0 ? 0 : (L - 1) / 1000;
}
std::uint32_t IndexInZone(unsigned long id, std::uint32_t L)
{
    const std::uint32_t z = ZoneOf(id, L);
    if (id == kZone2) return L - 1000 * z;
    // Later zones of the first numbering start one logical block late, since zone 0 took 1001:
    // block 1001 has index 0 and block 2000 index 999.
    return z == 0 ? L : L - (1000 * z + 1);
}
// Where L lies on a device with these bad blocks: the n-th good block of
// its zone (it may run past the zone when the zone lacks good blocks).
std::uint32_t Expected(unsigned long id, const std::vector<std::uint32_t>& bad, std::uint32_t L)
{
    // Counting starts afresh at the zone's first physical block, so bad blocks of earlier zones
    // have no influence. With 1030 and 1031 bad, logical 1007 is index 6 of zone 1: 1024 to 1029
    // are indexes 0 to 5, and index 6 is 1032.
    return NthGoodFrom(bad, 1024 * ZoneOf(id, L), IndexInZone(id, L));
}
// Logical blocks the scheme offers for an image of img blocks: the device less 24 spares per whole
// zone, one fewer in the first numbering because of zone 0's extra block. 2048 blocks leave 2001
// or 2000, and 2500 leave 2453 or 2452. Needs at least one whole zone, or 24 * zones - 1 wraps.
std::uint32_t Offered(unsigned long id, std::uint32_t devBlocks, std::uint32_t img)
{
    const std::uint32_t zones = devBlocks / 1024;
    const std::uint32_t room = devBlocks - (id == kZone2 ? 24 * zones : 24 * zones - 1);
    return std::min(img, room);
}

std::vector<std::uint32_t> Range(std::uint32_t lo, std::uint32_t n)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < n; ++i) v.push_back(lo + i);
    return v;
}

// ---- the Part's worked examples ----

TEST(ZoneSkip, FirstNumberingOn2048Blocks)
{
    // The image asks for 2048 blocks, more than the layout has room for, so the counts below show
    // the limit of the scheme and not the size of the image.
    SchemeHarness h(MakeCase("zone1000", kZone1000, Thin(Geometry::SmallPage512(2048, 40)), 2048, {}, 0x1));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 2001u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 2001u);
    EXPECT_EQ(h.Translate(0)[0], 0u);
    EXPECT_EQ(h.Translate(1000)[0], 1000u);
    // The step from 1000 to 1024 leaves 1001 to 1023 as the 23 spares of zone 0. Zone 1 ends at
    // 2023 and keeps 24.
    EXPECT_EQ(h.Translate(1001)[0], 1024u);
    EXPECT_EQ(h.Translate(2000)[0], 2023u);
    schemetest::ExpectClean(h);
}

TEST(ZoneSkip, SecondNumberingOn2048Blocks)
{
    SchemeHarness h(MakeCase("zone2", kZone2, Thin(Geometry::SmallPage512(2048, 40)), 2048, {}, 0x1));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 2000u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 2000u);
    EXPECT_EQ(h.Translate(999)[0], 999u);
    // Here zone 0 ends at 999, so both zones keep 24 spares.
    EXPECT_EQ(h.Translate(1000)[0], 1024u);
    EXPECT_EQ(h.Translate(1999)[0], 2023u);
    schemetest::ExpectClean(h);
}

TEST(ZoneSkip, BadBlocksMoveDataOnlyInsideTheirZone)
{
    SchemeHarness h(MakeCase("zone_local", kZone1000, Thin(Geometry::SmallPage512(2048, 40)), 1100,
                         {{{1030, 1031}, {5}, {}, {}}}, 0x3));
    h.Run();
    EXPECT_EQ(h.Translate(1001)[0], 1024u);
    EXPECT_EQ(h.Translate(1007)[0], 1032u);
    EXPECT_EQ(h.Translate(1001)[1], 1024u) << "a bad block in zone 0 does not move zone 1";
    EXPECT_EQ(h.Translate(5)[1], 6u);
    EXPECT_EQ(h.ProgrammedAt(0, 1007), 1032);
    // Bad block 5 pushes the last logical block of zone 0 into the first spare, 1001, while zone 1
    // of the same lane still starts at 1024.
    EXPECT_EQ(h.ProgrammedAt(1, 1000), 1001);
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, h.Case().imageBlocks));
    schemetest::ExpectClean(h);
}

TEST(ZoneSkip, FirstNumberingAllowsAt22BadBlocksPerZone)
{
    // Lane 2 (socket 2) with 23 in zone 1 fails; lane 1 with 22 passes. The
    // message numbers the lane from 1.
    SchemeHarness h(MakeCase("zone_limit", kZone1000, Thin(Geometry::SmallPage512(2048, 40)), 1100,
                         {{{}, Range(1100, 22), Range(1100, 23), {}}}));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x4u, "Too many bad blocks in DUT3 (Zone 1: 23 blks)");
    EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    EXPECT_EQ(h.Host().FailReports()[0].address, 0u);
    EXPECT_EQ(h.Host().FailReports()[0].value, 1u);
    // Logical 1099 is index 98 of zone 1. Blocks 1024 to 1099 take indexes 0 to 75, 1100 to 1121
    // are bad, so index 76 is block 1122 and index 98 is 1144.
    EXPECT_EQ(h.ProgrammedAt(1, 1099), 1144);
    schemetest::ExpectClean(h);
}

TEST(ZoneSkip, FirstNumberingReportsOnlyTheFirstZoneOverTheLimit)
{
    std::vector<std::uint32_t> bad = Range(100, 23);
    const auto more = Range(1100, 23);
    bad.insert(bad.end(), more.begin(), more.end());
    // The image has 50 blocks and ends before the first bad block at 100, yet the lane fails: the
    // limit counts bad blocks in the whole zone, used or not.
    SchemeHarness h(MakeCase("zone_limit_once", kZone1000, Thin(Geometry::SmallPage512(2048, 60)), 50, {{bad, {}, {}, {}}}));
    h.Run();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Too many bad blocks in DUT1 (Zone 0: 23 blks)"));
    EXPECT_FALSE(skiptest::LogHas(h.Host().JobLog(), "Too many bad blocks in DUT1 (Zone 1: 23 blks)"));
    EXPECT_EQ(h.Host().FailReports().size(), 1u);
    schemetest::ExpectClean(h);
}

TEST(ZoneSkip, SecondNumberingZoneWithoutSpareFailsTheSocket)
{
    // 25 bad blocks among 1 to 999: logical 999 lands on block 1024, the
    // block logical 1000 owns. The socket is failed instead of programming
    // two logical blocks onto one.
    SchemeHarness h(MakeCase("zone_overflow", kZone2, Thin(Geometry::SmallPage512(2048, 40)), 1100,
                         {{{}, Range(500, 25), Range(500, 24), {}}}));
    // The phases run one by one so that the result of Detect and the translations can be checked
    // before anything is erased or programmed.
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    // Blocks 0 to 499 are good and 500 to 524 bad, so index 999 is 525 + 499 = 1024. With one bad
    // block fewer, as on lane 2, it is 524 + 499 = 1023, the last block of the zone.
    EXPECT_EQ(h.Translate(999)[1], 1024u);
    EXPECT_EQ(h.Translate(1000)[1], 1024u);
    EXPECT_EQ(h.Translate(999)[2], 1023u);
    // This message counts sockets down from 4, so lane 1 is Skt3, whereas the DUT numbers of the
    // first numbering count lanes up from 1.
    skiptest::ExpectOnlyLaneFailed(h, 0x2u, "Not enough good blocks in Zone 0 on Skt3 (25 bad blks)");
    h.Erase();
    h.Program();
    EXPECT_EQ(h.Verify(), 0u);
    EXPECT_EQ(h.ProgrammedAt(2, 999), 1023);
    EXPECT_EQ(h.ProgrammedAt(2, 1000), 1024);
    EXPECT_EQ(h.ProgrammedAt(1, 999), -1);
    schemetest::ExpectClean(h);
}

TEST(ZoneSkip, SecondNumberingOverflowOfAZoneTheImageDoesNotFillPasses)
{
    // Only 500 logical blocks of zone 0 are used: 25 bad blocks leave room.
    SchemeHarness h(MakeCase("zone_partly_used", kZone2, Thin(Geometry::SmallPage512(2048, 40)), 500,
                         {{Range(600, 25), {}, {}, {}}}));
    h.Run();
    // The overflow check goes by the last logical block used, 499, which lies before the bad
    // blocks. No lane drops out.
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    EXPECT_EQ(h.ProgrammedAt(0, 499), 499);
    schemetest::ExpectClean(h);
}

TEST(ZoneSkip, TranslationPastTheDeviceRaises40)
{
    for (unsigned long id : {kZone1000, kZone2}) {
        SchemeHarness h(MakeCase("past_device", id, Thin(Geometry::SmallPage512(2048, 40)), 2048,
                             {{{}, Range(2020, 25), {}, {}}}));
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        // The last logical block has index 999 in zone 1 under both numberings. Blocks 1024 to
        // 2019 hold 996 good ones, 2020 to 2044 are bad, and 2045 to 2047 supply three more, so
        // the walk reaches 2048, one past the device.
        const unsigned long last = h.Scheme()->NumBlocksProgGet() - 1;
        EXPECT_EQ(HostErrorOf([&] { h.Translate(last); }).code, 40) << id;
        schemetest::ExpectClean(h);
    }
}

TEST(ZoneSkip, BlocksPastTheLastWholeZone)
{
    // 2500 blocks: two whole zones, then 452 blocks of no zone that take
    // the logical blocks after the second zone one to one.
    for (unsigned long id : {kZone1000, kZone2}) {
        SchemeHarness h(MakeCase("tail", id, Thin(Geometry::SmallPage512(2500, 40)), 2500, {{{}, {10}, {}, {}}}, 0x3));
        h.Run();
        const std::uint32_t n = Offered(id, 2500, 2500);
        EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), n);
        // The last logical block has index 451 in the tail, and 2048 + 451 = 2499. Lane 1 gives
        // the same result because its bad block 10 only shifts zone 0.
        EXPECT_EQ(h.ProgrammedAt(0, n - 1), 2499);
        EXPECT_EQ(h.ProgrammedAt(1, n - 1), 2499);
        schemetest::ExpectClean(h);
    }
}

TEST(ZoneSkip, DeviceSmallerThanOneZoneIsRefused)
{
    for (unsigned long id : {kZone1000, kZone2}) {
        // 1023 blocks is one short of a zone. Construction succeeds and the refusal comes from
        // Initialize, so only that call is inside the try.
        SchemeHarness h(MakeCase("small", id, Geometry::SmallPage512(1023, 10), 4, {}));
        h.Construct();
        try {
            h.Initialize();
            ADD_FAILURE() << "no error";
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 553);
            EXPECT_EQ(e.text, "Device does not contain the correct number of blocks for this method");
        }
        schemetest::ExpectClean(h);
    }
}

TEST(ZoneSkip, MarkerOffsetOptionOfTheFirstScheme)
{
    // One setting value on one page shape and what construction must make of it. The offset is
    // compared only when no error is raised, so it has no effect in the rows with 553.
    struct Row {
        unsigned long id;
        Geometry geo;
        unsigned long value;
        int error;                 // -1: none
        std::uint32_t offset;
    };
    // Only the first numbering reacts to the setting: value 1 moves the marker to 53 on the 2k
    // page and is refused on the other two shapes, while 0 and 2 leave offset 0. The second
    // numbering accepts 1 and keeps 0.
    const Row rows[] = {
        {kZone1000, Geometry::LargePage2k(1024), 1, -1, 53},
        {kZone1000, Geometry::LargePage2k(1024), 0, -1, 0},
        {kZone1000, Geometry::LargePage2k(1024), 2, -1, 0},
        {kZone1000, Geometry::ThisPart(1024), 1, 553, 0},
        {kZone1000, Geometry::SmallPage512(1024), 1, 553, 0},
        {kZone2, Geometry::ThisPart(1024), 1, -1, 0},
        {kZone2, Geometry::LargePage2k(1024), 1, -1, 0},
    };
    for (const Row& r : rows) {
        SchemeCase c = MakeCase("marker", r.id, r.geo, 2, {});
        c.settings = {{"Bad Block Marker Offset", r.value}};
        SchemeHarness h(c);
        std::string text;
        int err = -1;   // none raised
        try {
            h.Construct();
        } catch (const sim::HostError& e) {
            err = e.code;
            text = e.text;
        }
        EXPECT_EQ(err, r.error) << r.id << " value " << r.value << " page " << r.geo.page_words;
        if (err == 553) {
            EXPECT_EQ(text, "Invalid setting for \"BB Marker Offset\"");
        }
        if (err < 0) {
            EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), r.offset);
        }
        schemetest::ExpectClean(h);
    }
}

TEST(ZoneSkip, JobLogAndTraceLines)
{
    const std::pair<unsigned long, const char*> rows[] = {
        {kZone1000, "1000 Logical Block Skip"}, {kZone2, "1000 Logical Block Skip 2.0"}};
    const char* dtors[] = {"BBMgr_1000_Logical_Block_Skip: dtor", "BBMgr_2_1000_LogBlock_Skip: dtor"};
    for (int i = 0; i < 2; ++i) {
        SchemeHarness h(MakeCase("names", rows[i].first, Geometry::SmallPage512(1024, 10), 4, {{{7}, {}, {}, {}}}));
        h.Run();
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), std::string("Bad blocking scheme = ") + rows[i].second));
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Skt4 bad blocks= < 1> 7,"));
        schemetest::ExpectClean(h);
        // The destructor lines are expected while h is still in scope, so the scheme must already
        // be gone once ExpectClean returns.
        EXPECT_TRUE(testsupport::ConsoleHas(dtors[i]));
        EXPECT_TRUE(testsupport::ConsoleHas("BadBlockMgr: dtor"));
    }
}

// ---- invariants over random bad-block lists ----

class ZoneRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

// Predicts from the layout functions above which lanes survive and whether the job raises error
// 40, then runs the job and compares the outcome, block by block for the surviving lanes.
TEST_P(ZoneRandom, LayoutAndInvariants)
{
    const skiptest::SeededCase& rc = GetParam();
    const Geometry& g = rc.geo;
    // One generator feeds all four rounds, so adding, removing or moving a draw changes every
    // later case of the seed.
    std::mt19937 rng(rc.seed);
    for (int round = 0; round < 4; ++round) {
        const std::uint32_t room = Offered(rc.id, g.dev_blocks, g.dev_blocks);
        // A small image, the two sizes at the end of zone 0 in either numbering, and a nearly full
        // and a full device.
        const std::uint32_t sizes[] = {40, 1000, 1001, room - 3, room};
        const std::uint32_t img = sizes[rng() % 5];
        SchemeCase c = MakeCase("seed " + std::to_string(rc.seed) + " round " + std::to_string(round), rc.id, g, img, {});
        // The mask runs from 1 to 15, so at least one lane is in the job.
        c.lanes = 1u + rng() % 15u;
        c.windowBlocks = rng() % 2 ? 0 : 700;
        for (int lane = 0; lane < 4; ++lane) {
            auto& bad = c.bad[lane];
            // Scattered blocks, sometimes block 0, sometimes a cluster in one
            // zone around the limits (22 allowed, 24 spare).
            bad = skiptest::RandomBlocks(rng, rng() % 10 == 0 ? 0 : 1, g.dev_blocks, rng() % 8);
            if (rng() % 2) {
                const std::uint32_t zone = rng() % (g.dev_blocks / 1024);
                // 20 to 26 bad blocks straddle both limits.
                const std::uint32_t want = 20 + rng() % 7;
                // The range starts after the first block of the zone, so a cluster in zone 0
                // cannot add block 0, which would fail the lane by itself. Duplicates are left out
                // because the count per zone below would count them twice.
                for (std::uint32_t b : skiptest::RandomBlocks(rng, zone * 1024 + 1, zone * 1024 + 1024, want))
                    if (bad.size() < g.blk_bad_max && !skiptest::Contains(bad, b)) bad.push_back(b);
            }
        }
        const std::uint32_t n = Offered(rc.id, g.dev_blocks, img);
        // What each lane must come to, from the layout description.
        unsigned expectLeft = 0;
        bool expectPastDevice = false;
        for (int lane = 0; lane < 4; ++lane) {
            if (!((c.lanes >> lane) & 1)) continue;
            const auto& bad = c.bad[lane];
            // A bad block 0 fails the lane in both numberings, whatever the zones look like.
            bool fails = skiptest::Contains(bad, 0);
            for (std::uint32_t z = 0; z < g.dev_blocks / 1024; ++z) {
                const auto inZone = std::count_if(bad.begin(), bad.end(), [&](std::uint32_t b) {
                    return b >= z * 1024 && b < z * 1024 + 1024;
                });
                if (rc.id == kZone1000 && inZone > 22) fails = true;
            }
            for (std::uint32_t L = 0; L < n; ++L) {
                // Only the last offered block of each zone can leave it.
                if (L + 1 < n && ZoneOf(rc.id, L + 1) == ZoneOf(rc.id, L)) continue;
                // Positions rise with L, so when the last offered block of a zone stays inside,
                // the earlier ones do too. In the tail of a 2500-block device a full image has no
                // spare: one bad block there moves the last logical block from 2499 to 2500, past
                // the device.
                const std::uint32_t at = Expected(rc.id, bad, L);
                if (at >= g.dev_blocks) expectPastDevice = true;
                else if (at >= 1024 * (ZoneOf(rc.id, L) + 1)) fails = true;
            }
            if (!fails) expectLeft |= 1u << lane;
        }
        SchemeHarness h(c);
        // Running past the device is an error of the whole job and not of a lane. It counts even
        // when the lane concerned fails for another reason, provided some lane is left; with none
        // left the job is expected to end without it.
        if (expectPastDevice && expectLeft) {
            EXPECT_EQ(HostErrorOf([&] { h.Run(); }).code, 40) << c.name;
            // The error cut Run short, so the harness is finished here and the layout checks are
            // skipped.
            h.Finish();
            continue;
        }
        h.Run();
        EXPECT_EQ(h.Host().LanesInJob(), expectLeft) << c.name;
        EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), n) << c.name;
        for (int lane = 0; lane < 4; ++lane) {
            if (!((expectLeft >> lane) & 1)) continue;
            // ASSERT stops at the first wrong block, where EXPECT could report thousands after a
            // single shift.
            for (std::uint32_t L = 0; L < n; ++L)
                ASSERT_EQ(h.ProgrammedAt(lane, L), Expected(rc.id, c.bad[lane], L))
                    << c.name << " lane " << lane << " logical " << L;
        }
        if (expectLeft) {
            EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, n)) << c.name;
        }
        schemetest::ExpectClean(h);
    }
}

// 2048 blocks are exactly two zones, while 2500 and 2100 add tails of 452 and 52 blocks that
// belong to no zone.
INSTANTIATE_TEST_SUITE_P(Seeds, ZoneRandom,
                         ::testing::ValuesIn(skiptest::SeededCases(
                             {Thin(Geometry::ThisPart(2048, 40)), Thin(Geometry::LargePage2k(2500, 40)),
                              Thin(Geometry::SmallPage512(2048, 40)), Thin(Geometry::Bus16(2100, 40))},
                             {{kZone1000, "zone1000"}, {kZone2, "zone2"}}, 11)),
                         skiptest::SeededCaseName);

}  // namespace
