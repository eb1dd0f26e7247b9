// The RJD layouts' block selection and per-lane maps through the scheme
// harness, expected blocks worked out here from the bad-block lists: the
// code area by feature mode (skip from the header blocks, five blocks left
// before partition 3, Max Blks extents), the FMD 4 regions with their
// pattern blocks, the FMD 5 block table and reserve groups; the lane
// failures with their job-log lines, the refused settings and images, and
// invariants over random bad blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "RjdTestUtil.h"

namespace rjdtest {
namespace {

Geometry Part2(std::uint32_t blocks, std::uint32_t badMax = 8) { return {blocks, 2, 4096, 224, 8, badMax}; }

bool LogHas(SchemeHarness& h, const std::string& line)
{
    const auto& log = h.Host().JobLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Mode 3: H = 2 header blocks, four partitions, no FS.
Layout Mode3()
{
    Layout l;
    l.feature = 3;
    l.parts = {{2, 3}, {5, 4}, {9, 5, 0x01}, {14, 3}};
    return l;
}

TEST(RjdMap, Mode3SkipsFromTheHeaderBlocksAndSelectsThePartitions)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3, 7}, {}, {60}, {12}}};
    SchemeHarness h(MakeRjdCase("mode 3", kRjd, Part2(64), Mode3(), bad));
    Map(h);
    // Two bad blocks among the first ten: logical H + 8 on physical 10.
    EXPECT_EQ(h.Translate(10)[0], 10u);
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t L = 2; L < 17; ++L)
            EXPECT_EQ(h.Translate(L)[lane], Good(bad[lane], 0, L - 2)) << lane << " " << L;
        // Header blocks are never mapped: the last block.
        EXPECT_EQ(h.Translate(0)[lane], 63u);
        EXPECT_EQ(h.Translate(1)[lane], 63u);
    }
    for (std::uint32_t b = 0; b < 64; ++b)
        EXPECT_EQ(h.Host().IsSelected(1, b), b >= 2 && b < 17) << b;
}

TEST(RjdMap, Mode3WholeJobKeepsEveryBlockApart)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3, 7}, {}, {60}, {12}}};
    SchemeHarness h(MakeRjdCase("mode 3 job", kRjd, Part2(64), Mode3(), bad));
    h.Run();
    schemetest::ExpectClean(h);
}

// Mode 1, six code partitions (none with attribute 0x04: all are code
// partitions), the ex-header in partition 1's blocks.
Layout Mode1(std::uint32_t lastAttr = 0x10)
{
    Layout l;
    l.feature = 1;
    l.parts = {{2, 2}, {4, 2}, {6, 2}, {8, 3}, {11, 2}, {13, 2, lastAttr}};
    l.exBlock = 5u << 16 | 4u;
    l.exAddr = 0;
    return l;
}

TEST(RjdMap, Mode1LeavesFiveBlocksBeforePartition3)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{1}, {9, 10}, {}, {20}}};
    SchemeHarness h(MakeRjdCase("mode 1", kRjd, Part2(64), Mode1(), bad));
    Map(h);
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t L = 2; L < 8; ++L) EXPECT_EQ(h.Translate(L)[lane], Good(bad[lane], 0, L - 2));
        for (std::uint32_t L = 8; L < 15; ++L) EXPECT_EQ(h.Translate(L)[lane], Good(bad[lane], 0, L - 2 + 5));
    }
    // Without an FS partition every block past the last partition is out.
    for (std::uint32_t b = 15; b < 64; ++b) EXPECT_FALSE(h.Host().IsSelected(1, b)) << b;
    EXPECT_TRUE(h.Host().IsSelected(1, 13));
}

TEST(RjdMap, Mode2PartitionAfterAMaxBlks20PredecessorStarts20BlocksOn)
{
    Layout l;
    l.feature = 2;
    l.parts = {{2, 2}, {4, 2}, {6, 3, 0, 20}, {9, 2}, {11, 2}};
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{5, 27}, {}, {7}, {25, 26}}};
    SchemeHarness h(MakeRjdCase("mode 2", kRjd, Part2(64), l, bad));
    Map(h);
    for (int lane = 0; lane < 4; ++lane) {
        const auto& b = bad[lane];
        std::vector<std::uint32_t> want(13, kNone);
        for (std::uint32_t L = 2; L < 6; ++L) want[L] = Good(b, 0, L - 2);
        for (std::uint32_t k = 0; k < 3; ++k) want[6 + k] = Good(b, want[5] + 1, k);
        for (std::uint32_t k = 0; k < 2; ++k) want[9 + k] = Good(b, want[6] + 20, k);
        for (std::uint32_t k = 0; k < 2; ++k) want[11 + k] = Good(b, want[10] + 1, k);
        for (std::uint32_t L = 2; L < 13; ++L) EXPECT_EQ(h.Translate(L)[lane], want[L]) << lane << " " << L;
    }
}

TEST(RjdMap, Mode0MapsAndProgramsNoCodeBlock)
{
    Layout l = Mode3();
    l.feature = 0;
    SchemeHarness h(MakeRjdCase("mode 0", kRjd, Part2(64), l));
    Map(h);
    for (std::uint32_t b = 0; b < 64; ++b) EXPECT_FALSE(h.Host().IsSelected(1, b)) << b;
    EXPECT_EQ(h.Translate(5)[0], 63u);
}

// A partition whose blocks, bad ones skipped, pass its Max Blks extent
// would run into the next partition: the lane fails.
TEST(RjdMap, PartitionOverrunningItsMaxBlksFailsTheLane)
{
    Layout l;
    l.feature = 2;
    l.parts = {{2, 2}, {4, 2}, {6, 3, 0, 3}, {9, 2}};
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {5}, {}, {}}};
    SchemeHarness h(MakeRjdCase("max blks", kRjd, Part2(64), l, bad));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_TRUE(LogHas(h, "Partition 2 exceeds its Max Blks extent, on DUT3 \n"));
    const auto& reports = h.Host().FailReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x2u);
}

// FMD 4: code partitions 2 to 5, FS blocks 6 to 9 placed from the table at
// block 11, the pattern block 10, one region from physical block 20.
Layout Fmd4(const Geometry& g, std::uint32_t fsPhys = 20)
{
    Layout l;
    l.feature = 3;
    l.parts = {{2, 2}, {4, 2}};
    l.fsStart = 6;
    l.fsPhys = fsPhys;
    l.fsPhysBlocks = 256;
    l.mapOffset = static_cast<std::uint32_t>(11 * g.BlockBytes());
    return l;
}

void WriteFmd4(SchemeHarness& h, const Layout& l, const std::vector<std::uint32_t>& placement)
{
    EditImage(h, [&](Bytes& img) { WritePlacement(img, h.Case().geo, l.mapOffset, placement); });
}

TEST(RjdMap, Fmd4RegionWithThreeBadBlocksOpensOnItsFirstGoodBlock)
{
    const Geometry g = Part2(280);
    const Layout l = Fmd4(g);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{20, 25, 30}, {}, {21}, {19, 22}}};
    SchemeHarness h(MakeRjdCase("fmd4", kRjd, g, l, bad));
    WriteFmd4(h, l, {0, 1, 2, 240});
    Map(h);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.Translate(10)[lane], Good(bad[lane], 20, 0)) << lane;
        for (std::uint32_t j = 0; j < 4; ++j) EXPECT_EQ(h.Translate(6 + j)[lane], Good(bad[lane], 20, j + 1)) << lane;
    }
    EXPECT_EQ(h.Translate(10)[0], 21u);
    EXPECT_TRUE(h.Host().IsSelected(1, 10));
    for (std::uint32_t b = 11; b < 280; ++b) ASSERT_FALSE(h.Host().IsSelected(1, b)) << b;
}

struct Fmd4Fault {
    const char* name;
    std::vector<std::uint32_t> placement;
    std::uint32_t fsPhys;
    const char* line;   // for socket 4 (lane 0)
    std::uint32_t regions = 1;
};

// Each fails every lane with its line; each would otherwise put two
// blocks on one physical block.
const Fmd4Fault kFmd4Faults[] = {
    {"value_without_region", {0, 1, 244, 3}, 20, "FS map table value 244 of block 2 has no region, on DUT4 \n"},
    {"fs_start_on_last_code_block", {0, 1, 2, 3}, 3, "FS Image start after 3, on DUT4, currently 3 \n"},
    {"value_back_to_an_earlier_region", {0, 250, 3}, 20, "FS map table value 3 of block 2 goes back a region, on DUT4 \n",
     2},
};

class RjdFmd4Fault : public ::testing::TestWithParam<Fmd4Fault> {};

TEST_P(RjdFmd4Fault, FailsTheLanes)
{
    const Geometry g = Part2(24 + 256 * GetParam().regions);
    Layout l = Fmd4(g, GetParam().fsPhys);
    l.fsPhysBlocks = 256 * GetParam().regions;
    // The table after the FS blocks and the pattern blocks.
    l.mapOffset = static_cast<std::uint32_t>((6 + GetParam().placement.size() + GetParam().regions) * g.BlockBytes());
    SchemeHarness h(MakeRjdCase("fault", kRjd, g, l, {}, 0x1));
    WriteFmd4(h, l, GetParam().placement);
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_TRUE(LogHas(h, GetParam().line));
    EXPECT_EQ(h.Host().FailReports().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rjd, RjdFmd4Fault, ::testing::ValuesIn(kFmd4Faults),
                         [](const auto& i) { return std::string(i.param.name); });

// A region overfilled: 241 slots with three bad blocks, the placement
// values all in region 0 while they are below 241 by count.
TEST(RjdMap, Fmd4OverfilledRegionFailsTheLane)
{
    const Geometry g = Part2(560, 8);
    Layout l = Fmd4(g);
    l.fsPhysBlocks = 512;
    std::vector<std::uint32_t> placement(243, 0);
    l.mapOffset = static_cast<std::uint32_t>((6 + 243 + 2) * g.BlockBytes());
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{20, 25, 30}, {}, {}, {}}};
    SchemeHarness h(MakeRjdCase("overfill", kRjd, g, l, bad, 0x3));
    WriteFmd4(h, l, placement);
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_TRUE(LogHas(h, "FS region 0 gets more blocks than it holds, on DUT4 \n"));
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 0x1u);
}

TEST(RjdMap, Mode1WithFmd4FileSystemFailsEveryLane)
{
    Layout l = Mode1(0);
    l.parts.push_back({15, 10, 0x04});
    SchemeHarness h(MakeRjdCase("format 3", kRjd, Part2(64), l, {}, 0xB));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(std::count(h.Host().JobLog().begin(), h.Host().JobLog().end(), "Format 3 does not use FMD4x \n"), 3);
    EXPECT_EQ(h.Host().FailReports().size(), 3u);
}

TEST(RjdMap, Fmd5PlacesFromTheBlockTableAndReplacesFromReserveGroups)
{
    const Layout l = Fmd5();
    // Lane 0: the homes of blocks 0 to 3 bad, and block 3's first reserve.
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{40, 41, 42, 43, 47}, {}, {2}, {40}}};
    SchemeHarness h(MakeRjdCase("fmd5", kRjd, Part2(64), l, bad));
    WriteFmd5(h, l, Fmd5Region());
    Map(h);
    const std::uint32_t code[4][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 2, 3}};
    const std::uint32_t fs[4][5] = {{51, 44, 46, 45, 50}, {51, 40, 41, 42, 43}, {51, 40, 41, 42, 43},
                                    {51, 44, 41, 42, 43}};
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t L = 2; L < 6; ++L) EXPECT_EQ(h.Translate(L)[lane], code[lane][L - 2]) << lane << " " << L;
        for (std::uint32_t L = 9; L < 14; ++L) EXPECT_EQ(h.Translate(L)[lane], fs[lane][L - 9]) << lane << " " << L;
    }
    EXPECT_FALSE(h.Host().IsSelected(1, 8));
    EXPECT_TRUE(h.Host().IsSelected(1, 9));
}

TEST(RjdMap, Fmd5RegionWithoutAFreeMapBlockFailsTheLane)
{
    const Layout l = Fmd5();
    Descriptor d = Fmd5Region();
    // Every group-0 entry above the reserves in use is bad on lane 0.
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{44, 46, 49, 51}, {}, {}, {}}};
    d.entries[8] = Entry(48, 1);
    SchemeHarness h(MakeRjdCase("no map block", kRjd, Part2(64), l, bad, 0x1));
    WriteFmd5(h, l, d);
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_TRUE(LogHas(h, "Found too many bad blocks on DUT4, Can not allocate FS remap block \n"));
    EXPECT_EQ(h.Host().FailReports().size(), 1u);
}

struct Refusal {
    const char* name;
    unsigned long id;
    std::function<void(Layout&)> edit;
    std::function<void(Descriptor&)> descriptor;
    const char* text;
};

const Refusal kRefusals[] = {
    {"no_partitions", kRjd, [](Layout& l) { l.parts.clear(); }, nullptr, "Image Error: Number of Partitions set to 0."},
    {"seventeen_partitions", kRjd, [](Layout& l) { l.parts.resize(17, Part{20, 1}); }, nullptr,
     "Unexpected setting for Max Partitions"},
    {"start_past_device", kRjd, [](Layout& l) { l.parts[1].start = 65; }, nullptr,
     "Partition Address exceeds device size."},
    {"end_past_device", kRjd, [](Layout& l) { l.parts[1].size = 70; }, nullptr,
     "Partition Address exceeds device size."},
    {"u_image_not_last", kRjd, [](Layout& l) { l.feature = 1; l.exBlock = 4; l.parts[1].attr = 0x10; }, nullptr,
     "U-Image is not the last code image"},
    {"b_image_not_last", kV306, [](Layout& l) { l.feature = 1; l.exBlock = 4; l.parts[1].attr = 0x80; }, nullptr,
     "B-Image is not the last code image"},
    {"u_image_without_b_image", kV306, [](Layout& l) { l.feature = 1; l.exBlock = 4; l.parts[1].attr = 0x10; },
     nullptr, "U-Image is not the last code image"},
    {"fmd5_no_groups", kRjd, [](Layout& l) { l = Fmd5(); }, [](Descriptor& d) { d.groups = 0; },
     "Image Error: FS region descriptor with a reserve group count not from 1 to 8."},
    {"fmd5_all_ones", kRjd, [](Layout& l) { l = Fmd5(); },
     [](Descriptor& d) { d = {kNone, kNone, kNone, kNone, kNone, {}}; },
     "Image Error: FS region descriptor with a reserve group count not from 1 to 8."},
    {"fmd5_group_past_count", kRjd, [](Layout& l) { l = Fmd5(); }, [](Descriptor& d) { d.entries[3] = Entry(43, 3); },
     "Image Error: FS region descriptor with an entry past the device or its groups."},
    {"fmd4_pattern_offset_below_a_page", kRjd, [](Layout& l) { l.fsStart = 6; l.fsPhys = 20; l.mapOffset = 8; }, nullptr,
     "Unexpected setting for Map Table Offset"},
    {"ex_header_past_its_block", kRjd, [](Layout& l) { l.feature = 1; l.exBlock = 4; l.exAddr = 2 * 4096 - 100; },
     nullptr, "Unexpected setting for Ex-Header Addr"},
};

class RjdRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(RjdRefusal, InitializeRaises553)
{
    Layout l = Mode3();
    GetParam().edit(l);
    SchemeHarness h(MakeRjdCase("refusal", GetParam().id, Part2(64), l));
    if (GetParam().descriptor) {
        Descriptor d = Fmd5Region();
        GetParam().descriptor(d);
        WriteFmd5(h, l, d);
    }
    h.Construct();
    const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, GetParam().text);
    EXPECT_EQ(e.file, GetParam().id == kRjd ? "bbm\\BBMgr_MTK_RJD" : "bbm\\BBMgr_MTK_RJD_V306");
}

INSTANTIATE_TEST_SUITE_P(Rjd, RjdRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.name); });

// FS placement too large for its regions' slots is refused.
TEST(RjdMap, Fmd4FileSystemBeyondItsRegionsIsRefused)
{
    const Geometry g = Part2(280);
    const Layout l = Fmd4(g);
    SchemeHarness h(MakeRjdCase("capacity", kRjd, g, l));
    WriteFmd4(h, l, std::vector<std::uint32_t>(245, 0));
    h.Construct();
    const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
}

// Random bad blocks on the four page shapes: whole jobs stay apart and
// never program a bad block.
struct Shape {
    const char* name;
    Geometry g;
};
const Shape kShapes[] = {{"this_part", {300, 2, 4096, 224, 8, 8}},
                         {"large_page_2k", {300, 2, 2048, 64, 8, 8}},
                         {"small_page_512", {300, 2, 512, 16, 8, 8}},
                         {"bus16", {300, 2, 1024, 32, 16, 8}}};

class RjdRandom : public ::testing::TestWithParam<Shape> {};

TEST_P(RjdRandom, FeatureModesAndFmdVersionsKeepBlocksApart)
{
    const Geometry g = GetParam().g;
    Layout m2;
    m2.feature = 2;
    m2.parts = {{2, 2}, {4, 2}, {6, 3, 0x01, 6}, {9, 2}, {11, 2}};
    const Layout layouts[] = {Mode3(), m2, Mode1(), Fmd4(g), Fmd5()};
    for (const Layout& l : layouts)
        for (unsigned long id : {kRjd, kV306}) {
            const std::string name = std::string(GetParam().name) + " mode " + std::to_string(l.feature) + " fmd " +
                                     std::to_string(l.fmd) + " id " + std::to_string(id);
            tabletest::RandomInvariants(name, MakeRjdCase(name, id, g, l), 3, [&](SchemeHarness& h) {
                if (l.fmd == 0x500) WriteFmd5(h, l, Fmd5Region());
                else if (l.fsStart != kNone) WriteFmd4(h, l, {0, 1, 2, 3});
            });
        }
}

INSTANTIATE_TEST_SUITE_P(Rjd, RjdRandom, ::testing::ValuesIn(kShapes),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace rjdtest
