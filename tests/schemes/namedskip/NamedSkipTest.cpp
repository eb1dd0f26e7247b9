// The plain named skips: "Skip With Monahans ECC" and "Skip BCH24-EC" lay
// the image out exactly as "Skip Bad Blocks"; "Skip With ReedSolomonECC"
// offers one block more; "Skip with Check image ECC" keeps logical block 0
// on physical block 0, tolerates a bad block 0 and erases by its map.
#include <gtest/gtest.h>

#include <algorithm>

#include "../skipfamily/SkipFamilyTestUtil.h"

namespace {

using namespace skipfamily;

constexpr unsigned long kMonahans = 0xC0;
constexpr unsigned long kReedSolomon = 0xF2;
constexpr unsigned long kBch24 = 0xFB;
constexpr unsigned long kCheckImage = 0xFE;

struct Named {
    unsigned long id;
    const char* name;
    std::vector<std::string> dtorLines;
};

TEST(NamedSkip, RegisteredNamesAndDestructorLines)
{
    const Named rows[] = {
        {kMonahans, "Skip With Monahans ECC", {"BBMgr_Skip_Monahans_ECC: dtor", "BadBlockMgr: dtor"}},
        {kBch24, "Skip BCH24-EC", {"BBMgr_Skip_BCH24EC: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}},
        {kReedSolomon,
         "Skip With ReedSolomonECC",
         {"BBMgr_Skip_With_ReedSolomonECC: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}},
        {kCheckImage,
         "Skip with Check image ECC",
         {"BBMgr_Skip_with_Check_image_ECC: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}},
    };
    for (const Named& r : rows) {
        SchemeHarness h(MakeCase(r.name, r.id, Geometry::SmallPage512(16, 2), 2));
        h.Construct();
        EXPECT_EQ(h.Host().JobLog().back(), std::string("Bad blocking scheme = ") + r.name);
        h.Initialize();
        ose_sim::ConsoleClear();
        schemetest::ExpectClean(h);
        EXPECT_EQ(ose_sim::ConsoleLines(), r.dtorLines) << r.name;
    }
}

// Same translations as "Skip Bad Blocks" for every list, and whole jobs.
TEST(NamedSkip, PlainSkipLayoutOnEveryGeometry)
{
    for (unsigned long id : {kMonahans, kBch24})
        for (const RandomGeometry& geo : kRandomGeometries)
            for (unsigned seed = 1; seed <= 3; ++seed) {
                SchemeCase c = RandomCase(std::string(geo.label) + "_" + std::to_string(id), id, geo.g, geo.img,
                                          seed * 101 + static_cast<unsigned>(id));
                SchemeHarness h(c);
                h.Run();
                const std::uint32_t offered = std::min(c.imageBlocks, c.geo.dev_blocks - c.geo.blk_bad_max);
                EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), offered);
                EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), offered);
                EXPECT_EQ(h.Host().LanesInJob(), LanesLeftByBaseCheck(c)) << c.name;
                ExpectSkipLayout(h, offered);
                // Every lane's list, in the job or not, by the rule itself.
                for (std::uint32_t k = 0; k < offered; ++k) {
                    const auto t = h.Translate(k);
                    for (int lane = 0; lane < 4; ++lane) {
                        if (!(c.lanes & (1u << lane))) {
                            EXPECT_EQ(t[lane], k);
                            continue;
                        }
                        std::vector<std::uint32_t> listed = c.bad[lane];
                        std::sort(listed.begin(), listed.end());
                        // The list keeps the first maximum + 1 blocks, cut
                        // to the maximum when that is exceeded.
                        if (listed.size() > c.geo.blk_bad_max) listed.resize(c.geo.blk_bad_max);
                        EXPECT_EQ(t[lane], skiptest::NthGoodFrom(listed, 0, k)) << c.name << " lane " << lane;
                    }
                }
                schemetest::ExpectClean(h);
            }
}

TEST(NamedSkip, TranslationPastTheDeviceIsRefused)
{
    for (unsigned long id : {kMonahans, kBch24, kReedSolomon, kCheckImage}) {
        SchemeHarness h(MakeCase("past_end", id, Geometry::SmallPage512(16, 3), 16, {{{}, {}, {}, {2, 3}}}));
        h.Construct();
        h.Initialize();
        h.Detect();
        EXPECT_EQ(h.Translate(13)[3], 15u);
        const auto e = HostErrorOf([&] { h.Translate(14); });
        EXPECT_EQ(e.code, 40) << std::hex << id;
        EXPECT_FALSE(e.hasText);
        schemetest::ExpectClean(h);
    }
}

TEST(ReedSolomon, OneBlockMoreThanTheSkipLayout)
{
    // 100 image blocks on a 2048-block device: 101 logical blocks.
    SchemeHarness h(MakeCase("rs_101", kReedSolomon, Geometry::SmallPage512(2048, 40), 100));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 101u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 101u);
    h.Erase();
    // The extra block lies past the image: selected, its page lookup ends
    // the job with error 40.
    const auto e = HostErrorOf([&] { h.Program(); });
    EXPECT_EQ(e.code, 40);
    EXPECT_EQ(h.ProgrammedAt(0, 99), 99) << "every block before it was written";
    EXPECT_EQ(h.ProgrammedAt(0, 100), -1);
    schemetest::ExpectClean(h);
}

TEST(ReedSolomon, ExtraBlockLeftUnselected)
{
    SchemeHarness h(MakeCase("rs_unselected", kReedSolomon, Geometry::SmallPage512(64, 8), 20, {{{4}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    h.Detect();
    h.Host().SelectBlock(1, 20, false);
    h.Erase();
    h.Program();
    EXPECT_EQ(h.Verify(), 0u);
    ExpectSkipLayout(h, 20);
    EXPECT_EQ(h.ProgrammedAt(0, 19), 20);
    schemetest::ExpectClean(h);
}

TEST(ReedSolomon, ExtraBlockInsideTheImage)
{
    // The image is larger than the room: the extra logical block has image
    // data and is laid out like any other.
    SchemeCase c = MakeCase("rs_inside", kReedSolomon, Geometry::SmallPage512(40, 8), 36, {{{1}, {}, {5, 9}, {}}});
    SchemeHarness h(c);
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 33u);
    ExpectSkipLayout(h, 33);
    EXPECT_EQ(h.ProgrammedAt(2, 32), 34);
    schemetest::ExpectClean(h);
}

// The invariant check flags what the scheme does on purpose: logical block
// 0 on a bad block 0. Anything else is a real violation.
void ExpectOnlyBlock0Violations(SchemeHarness& h, const std::vector<int>& lanesWithBad0)
{
    for (const std::string& v : h.Finish()) {
        bool expected = false;
        for (int lane : lanesWithBad0) {
            const std::string l = "lane " + std::to_string(lane);
            expected |=
                v.find(l + ": programs bad block 0") != std::string::npos || v == l + ": bad block 0 holds logical 0";
        }
        EXPECT_TRUE(expected) << h.Case().name << ": " << v;
    }
}

TEST(CheckImageEcc, Block0StaysAtBlock0)
{
    SchemeHarness h(MakeCase("bad0", kCheckImage, Geometry::SmallPage512(32, 4), 6, {{{0}, {}, {0, 3}, {}}}));
    h.Run();
    EXPECT_FALSE(h.DetectResult());
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu) << "a bad block 0 fails no socket";
    EXPECT_TRUE(h.Host().FailReports().empty());
    const auto t0 = h.Translate(0);
    for (unsigned long p : t0) EXPECT_EQ(p, 0u);
    EXPECT_EQ(h.Translate(1)[0], 2u);
    EXPECT_EQ(h.Translate(2)[0], 3u);
    EXPECT_EQ(h.Translate(1)[1], 1u);
    EXPECT_EQ(h.Translate(2)[2], 4u);
    for (std::uint32_t k = 0; k < 6; ++k) EXPECT_EQ(h.ProgrammedAt(1, k), k);
    EXPECT_EQ(h.ProgrammedAt(0, 1), 2);
    // Physical block 1 of lane 0 receives no logical block, and erase by
    // the map never touched it.
    EXPECT_EQ(h.Device(0).blocks.count(1), 0u);
    EXPECT_EQ(h.Device(0).blocks.at(0).erases, 1u);
    EXPECT_EQ(h.Device(1).blocks.count(10), 0u) << "blocks past the layout are not erased";
    EXPECT_TRUE(h.Scheme()->NeedBBMStyleErase());
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, h.Case().imageBlocks));
    ExpectOnlyBlock0Violations(h, {0, 2});
}

TEST(CheckImageEcc, DetectionChecks)
{
    struct Row {
        const char* name;
        std::array<std::vector<std::uint32_t>, 4> bad;
        std::vector<std::pair<std::string, unsigned long>> settings;
        const char* log;
        unsigned failedMask;
    };
    const Row rows[] = {
        {"required_area",
         {{{0, 5}, {}, {}, {}}},
         {{"Required good block area: Start block", 4}, {"Required good block area: Number of blocks", 2}},
         "Bad block in Required good block area on Skt4",
         0x1},
        {"required_area_lane2",
         {{{}, {}, {3, 6}, {}}},
         {{"Required good block area: Start block", 4}, {"Required good block area: Number of blocks", 2}},
         nullptr,
         0x0},
        {"block0_in_area_passed_over",
         {{{}, {0}, {}, {}}},
         {{"Required good block area: Start block", 0}, {"Required good block area: Number of blocks", 3}},
         nullptr,
         0x0},
        {"too_many", {{{}, {}, {}, {0, 1, 2, 3, 7}}}, {}, "To many bad blocks on Skt1, need:6 blocks", 0x8},
    };
    for (const Row& r : rows) {
        SchemeCase c = MakeCase(r.name, kCheckImage, Geometry::SmallPage512(32, 4), 6, r.bad);
        c.settings = r.settings;
        SchemeHarness h(c);
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        if (r.log) {
            EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), r.log)) << r.name;
            ASSERT_EQ(h.Host().FailReports().size(), 1u) << r.name;
            const auto& f = h.Host().FailReports()[0];
            EXPECT_EQ(f.op, 6);
            EXPECT_EQ(f.mask, r.failedMask);
            EXPECT_EQ(f.address, 0u);
            EXPECT_EQ(f.value, 1u);
        } else {
            EXPECT_TRUE(h.Host().FailReports().empty()) << r.name;
        }
        EXPECT_EQ(h.Host().LanesInJob(), 0xFu & ~r.failedMask);
        schemetest::ExpectClean(h);
    }
}

TEST(CheckImageEcc, NoSocketLeft)
{
    SchemeHarness h(MakeCase("all_out", kCheckImage, Geometry::SmallPage512(32, 2), 4,
                             {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}));
    h.Run();
    EXPECT_TRUE(h.DetectResult());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

TEST(CheckImageEcc, RandomBadBlockListsKeepTheInvariants)
{
    for (const RandomGeometry& geo : kRandomGeometries)
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SchemeCase c = RandomCase(geo.label, kCheckImage, geo.g, geo.img, seed * 57);
            SchemeHarness h(c);
            h.Run();
            std::vector<int> bad0;
            for (int lane = 0; lane < 4; ++lane) {
                if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
                if (skiptest::Contains(c.bad[lane], 0)) bad0.push_back(lane);
                EXPECT_EQ(h.ProgrammedAt(lane, 0), 0);
                const std::uint32_t offered = std::min(c.imageBlocks, c.geo.dev_blocks - c.geo.blk_bad_max);
                for (std::uint32_t k = 1; k < offered; ++k)
                    ASSERT_EQ(h.ProgrammedAt(lane, k), skiptest::NthGoodFrom(c.bad[lane], 0, k)) << c.name;
            }
            ExpectOnlyBlock0Violations(h, bad0);
        }
}

}   // namespace
