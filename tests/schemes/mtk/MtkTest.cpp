// "MTK File Trans format" through the scheme harness: a worked layout
// written out by hand, every page kind byte for byte on this part's page
// (one-sector spare layout) and on 2 KB pages (four sectors), the block
// selection, the file-system check, the settings and layouts the scheme
// refuses, and invariants over random bad blocks and placement tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "MtkTestUtil.h"

namespace mtktest {
namespace {

// The worked layout: three code partitions (block tables in partitions 1
// and 2), the file-system partition at block 12 with two regions and six
// blocks. Logical 12 ... 17 file system, 18 and 19 pattern blocks, 20 the
// placement table.
Layout Worked()
{
    Layout l;
    l.parts = {{0, 3, 1, 1}, {3, 4, 1, 1}, {7, 3, 1, 0}, {12, 512, 0, 6}};
    l.placement = {0, 10, 243, 250, 251, 400};
    return l;
}
// Lane 0: code-area and region-0 bad blocks (capacities 241, 485); lane 1
// none (244, 488); lane 2 a bad block just below S and two in region 1
// (244, 486); lane 3 the last block of region 1 and the block above the
// area, which does not count (244, 487).
const std::array<std::vector<std::uint32_t>, 4> kWorkedBad = {{{1, 5, 12, 13, 40}, {}, {11, 268, 300}, {523, 524}}};

struct GeoCase {
    const char* name;
    Geometry geo;
};
const GeoCase kGeos[] = {{"ThisPartPage", PartPage(530)}, {"Page2k", Page2k(530)}};

class MtkWorkedTest : public ::testing::TestWithParam<GeoCase> {
protected:
    SchemeCase Case() const { return MakeMtkCase(std::string("worked ") + GetParam().name, false, GetParam().geo, Worked(), kWorkedBad); }
};

TEST_P(MtkWorkedTest, MapsEveryBlockAsWorkedOut)
{
    SchemeHarness h(Case());
    WritePlacement(h, Worked(), false);
    h.Run();
    // logical:                         0  1  2  3  4  5  6  7  8   9   12  13  14   15   16   17   18   19
    const std::uint32_t lane0[] = {0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 15, 16, 269, 270, 271, 272, 14, 268};
    const std::uint32_t lane1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 269, 270, 271, 12, 268};
    const std::uint32_t lane2[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 270, 271, 272, 12, 269};
    const std::uint32_t logical[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19};
    const std::uint32_t* want[] = {lane0, lane1, lane2, lane1};
    for (int lane = 0; lane < 4; ++lane)
        for (std::size_t i = 0; i < std::size(logical); ++i) {
            EXPECT_EQ(h.Translate(logical[i])[static_cast<std::size_t>(lane)], want[lane][i])
                << "lane " << lane << " logical " << logical[i];
            EXPECT_EQ(h.ProgrammedAt(lane, logical[i]), want[lane][i]) << "lane " << lane << " logical " << logical[i];
        }
    // The gap, the placement table and the tail are not programmed.
    for (std::uint32_t k : {10u, 11u, 20u, 21u, 300u})
        for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << "logical " << k;
    EXPECT_TRUE(h.Host().FailReports().empty());
    // Read back: the code area and the file-system blocks as the image has them.
    const Geometry& g = GetParam().geo;
    for (std::uint32_t k : {2u, 8u, 13u, 17u})
        for (std::uint32_t p = 0; p < g.pages_per_blk; ++p) {
            const Bytes want = h.ImagePage(k, p);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), h.ReadBack().begin() + static_cast<std::ptrdiff_t>((k * g.pages_per_blk + p) * g.PageBytes())))
                << "read back logical " << k << " page " << p;
        }
    schemetest::ExpectClean(h);
}

TEST_P(MtkWorkedTest, BuildsEveryPageKindByteForByte)
{
    const Geometry& g = GetParam().geo;
    SchemeHarness h(Case());
    WritePlacement(h, Worked(), false);
    h.Run();
    struct LaneWant {
        int lane;
        std::uint32_t p1, p2;          // phys of logical 1 and 2 (boot page)
        std::uint32_t table[4];        // phys of logical 4 ... 7 (block table of partition 2)
        std::uint32_t list[2];         // phys of logical 3 and 7 (partition list)
        std::uint32_t blk3, blk18, blk19;
        std::uint32_t pattern[2];      // bad blocks per region + 12
    };
    const LaneWant lanes[] = {{0, 2, 3, {6, 7, 8, 9}, {4, 9}, 4, 14, 268, {15, 12}},
                              {2, 1, 2, {4, 5, 6, 7}, {3, 7}, 3, 12, 269, {12, 14}}};
    for (const LaneWant& w : lanes) {
        Bytes boot = h.ImagePage(0, 0);
        for (std::size_t r = 0; r < 8; ++r)
            for (std::uint32_t j = 1; j <= 6; ++j)
                tabletest::SetLe16(boot, 64 * r + 50 + 2 * (j - 1), j == 1 ? w.p1 : j == 2 ? w.p2 : 0);
        RefSpare(boot, g, false, 0);
        ExpectProgrammed(h, w.lane, 0, 0, boot, "boot page");

        Bytes table = h.ImagePage(3, 0);
        for (std::size_t m = 0; m < 4; ++m) tabletest::SetLe32(table, 4 * m, w.table[m]);
        RefSpare(table, g, false, 0);
        ExpectProgrammed(h, w.lane, w.blk3, 0, table, "block table");

        Bytes list = h.ImagePage(3, 1);
        tabletest::SetLe32(list, 8, w.list[0]);
        const std::uint8_t enfb[] = {'E', 'N', 'F', 'B'};
        std::memcpy(list.data() + 12, enfb, 4);
        tabletest::SetLe32(list, 16 + 8, w.list[1]);
        for (std::size_t j = 3; j <= 10; ++j) tabletest::SetLe32(list, 16 * (j - 1) + 8, 0);
        tabletest::SetLe16(list, 160, 2);
        RefSpare(list, g, false, 0);
        ExpectProgrammed(h, w.lane, w.blk3, 1, list, "partition list");

        for (std::uint32_t r = 0; r < 2; ++r) {
            Bytes pat = h.ImagePage(18 + r, 0);
            tabletest::SetLe32(pat, 64, w.pattern[r]);
            tabletest::SetLe32(pat, 320, w.pattern[r]);
            RefSpare(pat, g, true, w.pattern[r]);
            ExpectProgrammed(h, w.lane, r ? w.blk19 : w.blk18, 0, pat, "pattern page");
            // Page 1 of a pattern block is the image's.
            ExpectProgrammed(h, w.lane, r ? w.blk19 : w.blk18, 1, h.ImagePage(18 + r, 1), "pattern block page 1");
        }
        // Partition 1's block 0 has its table in page 1: entry 0 is at
        // E = main words / 4, past its three entries, so the page is the image's.
        ExpectProgrammed(h, w.lane, 0, 1, h.ImagePage(0, 1), "block 0 page 1");
        // A file-system page is the image's, spare area included.
        ExpectProgrammed(h, w.lane, static_cast<std::uint32_t>(h.ProgrammedAt(w.lane, 14)), 0, h.ImagePage(14, 0), "file-system page");
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Geometries, MtkWorkedTest, ::testing::ValuesIn(kGeos),
                         [](const ::testing::TestParamInfo<GeoCase>& i) { return i.param.name; });

TEST(Mtk, SelectsCodeStartsAndPatternBlocksAndDropsGapAndTailInOneCommit)
{
    SchemeHarness h(MakeMtkCase("selection", false, PartPage(530), Worked()));
    h.Construct();
    h.Initialize();
    std::vector<std::string> want;
    for (std::uint32_t b : {0u, 3u, 7u, 18u, 19u}) want.push_back("map 1 block " + std::to_string(b) + " in");
    for (std::uint32_t b = 10; b < 12; ++b) want.push_back("map 1 block " + std::to_string(b) + " out");
    for (std::uint32_t b = 20; b < 530; ++b) want.push_back("map 1 block " + std::to_string(b) + " out");
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    EXPECT_EQ(skiptest::ConsoleCount("nBlk = 10, m_FS_Start = 12"), 1u);
    EXPECT_EQ(skiptest::ConsoleCount("nBlk = 529, m_dev_blocks = 530"), 1u);
    EXPECT_EQ(skiptest::ConsoleCount("m_region_num = 2, m_logical_blk_num = 6, m_Codepart_num = 3"), 1u);
    EXPECT_EQ(skiptest::ConsoleCount("BBMgr_MTK: ctor"), 1u);
    schemetest::ExpectClean(h);
    // The class's line, then the base's.
    ExpectDtorLines("BBMgr_MTK: dtor", "BBMgr_Qualcomm: dtor");
}

TEST(Mtk, UnmappedBlockAnswersTheLastDeviceBlock)
{
    SchemeHarness h(MakeMtkCase("unmapped", false, PartPage(530), Worked()));
    WritePlacement(h, Worked(), false);
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    ose_sim::ConsoleClear();
    const auto phys = h.Translate(20);
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(phys[static_cast<std::size_t>(lane)], 529u);
    EXPECT_EQ(skiptest::ConsoleCount("unused 20 blk in 0 has called"), 1u);
    EXPECT_EQ(skiptest::ConsoleCount("unused 20 blk in 3 has called"), 1u);
    // Past the map the answer is the same, not a read past it.
    EXPECT_EQ(h.Translate(5000)[0], 529u);
    schemetest::ExpectClean(h);
}

// ---- the file-system check

Layout FullRegion()
{
    Layout l;
    l.parts = {{0, 4, 1, 0}, {4, 4, 1, 0}, {12, 256, 0, 240}};
    for (std::uint32_t k = 0; k < 240; ++k) l.placement.push_back(k);
    return l;
}

TEST(Mtk, TooManyBadBlocksInTheFileSystemAreaFailTheSocket)
{
    // 244 - 240 = 4 allowed; lane 1 has 5 in the area, lane 2 four and one
    // just above it (block S + 256), which does not count.
    SchemeHarness h(MakeMtkCase("fs check", false, PartPage(300), FullRegion(),
                                {{{}, {12, 50, 100, 200, 267}, {13, 51, 101, 201, 268}, {}}}));
    WritePlacement(h, FullRegion(), false);
    h.Run();
    const auto& log = h.Host().JobLog();
    EXPECT_TRUE(skiptest::LogHas(log, "Found too many bad blocks in FS area: 5, on DUT3, max allowed is 4 \n"));
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    const auto& f = h.Host().FailReports()[0];
    EXPECT_EQ(f.op, 6);
    EXPECT_EQ(f.mask, 0x2u);
    EXPECT_EQ(f.address, 0u);
    EXPECT_EQ(f.value, 1u);
    EXPECT_EQ(h.Host().LanesInJob(), 0xDu);
    // Lane 2's last file-system block is the region's 241st good block.
    EXPECT_EQ(h.ProgrammedAt(2, 12 + 239), 256);
    schemetest::ExpectClean(h);
}

// ---- faults of the layout on a lane's devices

struct LaneFault {
    const char* name;
    Layout layout;
    std::array<std::vector<std::uint32_t>, 4> bad;
    unsigned failedMask;
    const char* line;
};

Layout WithPlacement(Layout l, std::vector<std::uint32_t> v)
{
    l.placement = std::move(v);
    return l;
}

Layout OverfilledRegion0()
{
    Layout l;
    l.parts = {{0, 4, 1, 0}, {4, 4, 1, 0}, {12, 512, 0, 250}};
    l.placement.assign(250, 0);
    return l;
}

class MtkLaneFaultTest : public ::testing::TestWithParam<LaneFault> {};

TEST_P(MtkLaneFaultTest, FailsOnlyTheLaneThatCannotTakeTheLayout)
{
    const LaneFault& c = GetParam();
    SchemeHarness h(MakeMtkCase(c.name, false, PartPage(530), c.layout, c.bad));
    WritePlacement(h, c.layout, false);
    h.Run();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), c.line));
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    EXPECT_EQ(h.Host().FailReports()[0].mask, c.failedMask);
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu & ~c.failedMask);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MtkLaneFaultTest,
    ::testing::Values(
        // Three bad code blocks push logical 9 onto S = 12.
        LaneFault{"CodeRunReachesS", Worked(), {{{1, 2, 3}, {}, {}, {}}}, 0x1, "Code area runs into the next area on DUT4"},
        // 486 is in region 1 for lanes of capacity 488, past the area on lane 2 (486).
        LaneFault{"ValuePastTheArea", WithPlacement(Worked(), {0, 10, 243, 250, 251, 486}), {{{}, {}, {268, 300}, {}}}, 0x4,
                  "File system block 5 does not fit region 2 on DUT2"},
        // 250 blocks and the pattern block into region 0 with six bad blocks.
        LaneFault{"OverfilledRegion", OverfilledRegion0(), {{{20, 21, 22, 23, 24, 25}, {}, {}, {}}}, 0x1,
                  "File system block 249 does not fit region 0 on DUT4"}),
    [](const ::testing::TestParamInfo<LaneFault>& i) { return i.param.name; });

TEST(Mtk, PlacementTableOutOfOrderOrShortEndsTheJob)
{
    {
        const Layout l = WithPlacement(Worked(), {0, 10, 9, 250, 251, 400});
        SchemeHarness h(MakeMtkCase("decreasing", false, PartPage(530), l));
        WritePlacement(h, l, false);
        h.Construct();
        h.Initialize();
        const sim::HostError e = testsupport::HostErrorOf([&] { h.Detect(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "File system placement table is not in ascending order.");
        schemetest::ExpectClean(h);
    }
    {
        // An image that ends inside the table.
        SchemeCase c = MakeMtkCase("short", false, PartPage(530), Worked());
        c.imageBlocks = 20;
        SchemeHarness h(c);
        h.Construct();
        h.Initialize();
        const sim::HostError e = testsupport::HostErrorOf([&] { h.Detect(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "File system placement table is shorter than the file system.");
        schemetest::ExpectClean(h);
    }
}

// ---- settings the scheme refuses

struct SettingFault {
    const char* name;
    Layout layout;
    std::uint32_t badMax;
    const char* text;
};

Layout Parts(std::vector<Partition> p)
{
    Layout l;
    l.parts = std::move(p);
    return l;
}

const char* const kAddress = "Partition Address exceeds device size.";

class MtkSettingFaultTest : public ::testing::TestWithParam<SettingFault> {};

TEST_P(MtkSettingFaultTest, RaisesTheSettingsError)
{
    const SettingFault& c = GetParam();
    SchemeHarness h(MakeMtkCase(c.name, false, PartPage(530, c.badMax), c.layout));
    h.Construct();
    const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, c.text);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MtkSettingFaultTest,
    ::testing::Values(
        SettingFault{"StartPastDevice", Parts({{0, 3, 1, 0}, {531, 4, 1, 0}, {12, 256, 0, 4}}), 8, kAddress},
        SettingFault{"RegionsPastDevice", Parts({{0, 3, 1, 0}, {12, 768, 0, 4}}), 8, kAddress},
        SettingFault{"TailPastBlocksOffered", Parts({{0, 3, 1, 0}, {274, 256, 0, 244}}), 20, kAddress},
        SettingFault{"MoreBlocksThanRegionsHold", Parts({{0, 3, 1, 0}, {12, 256, 0, 245}}), 8,
                     "File system blocks exceed the capacity of its regions."},
        SettingFault{"CodePartitionUnused", Parts({{0, 3, 1, 0}, {0xFFFFFFFF, 4, 1, 0}, {12, 256, 0, 4}}), 8, kAddress},
        SettingFault{"CodePartitionPastS", Parts({{0, 3, 1, 0}, {7, 6, 1, 0}, {12, 256, 0, 4}}), 8, kAddress},
        SettingFault{"BlockTablePastTheMap", Parts({{0, 3, 1, 0}, {520, 10, 1, 1}, {530, 0, 0, 0}}), 0, kAddress},
        SettingFault{"NoFileSystemPartition", Parts(std::vector<Partition>(16, Partition{0, 1, 1, 0})), 8,
                     "No file system partition (CodeFlag 0) defined."},
        SettingFault{"FileSystemFirst", Parts({{12, 256, 0, 4}}), 8, "No code partition before the file system partition."}),
    [](const ::testing::TestParamInfo<SettingFault>& i) { return i.param.name; });

TEST(Mtk, MissingSettingIsNamed)
{
    SchemeCase c = MakeMtkCase("missing", false, PartPage(530), Worked());
    c.settings.erase(std::remove_if(c.settings.begin(), c.settings.end(),
                                    [](const auto& s) { return s.first == "MTK Partition 16 MFlag"; }),
                     c.settings.end());
    SchemeHarness h(c);
    h.Construct();
    const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Missing parameter: MTK Partition 16 MFlag");
    schemetest::ExpectClean(h);
}

// ---- edge cases

TEST(Mtk, UnusedFileSystemPartitionMakesTheDeviceOneSkipRun)
{
    Layout l = Parts({{0, 3, 1, 1}, {3, 4, 1, 1}, {0xFFFFFFFF, 0, 0, 0}});
    const Geometry g = PartPage(60, 4);
    SchemeHarness h(MakeMtkCase("no fs", false, g, l, {{{2, 7}, {}, {30}, {59}}}));
    h.Run();
    EXPECT_TRUE(h.Host().SelectionChanges().empty());
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{2, 7}, {}, {30}, {59}}};
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 56; ++k)
            EXPECT_EQ(h.ProgrammedAt(lane, k), Good(bad[static_cast<std::size_t>(lane)], 0, k)) << "lane " << lane << " logical " << k;
    // No code partition is counted: the list names none, the count is 0xFFFF.
    Bytes list = h.ImagePage(3, 1);
    for (std::size_t j = 1; j <= 10; ++j) tabletest::SetLe32(list, 16 * (j - 1) + 8, 0);
    const std::uint8_t enfb[] = {'E', 'N', 'F', 'B'};
    std::memcpy(list.data() + 12, enfb, 4);
    tabletest::SetLe16(list, 160, 0xFFFF);
    RefSpare(list, g, false, 0);
    ExpectProgrammed(h, 0, 4, 1, list, "partition list");
    // Block tables belong to counted code partitions only.
    ExpectProgrammed(h, 0, 4, 0, h.ImagePage(3, 0), "block 3 page 0");
    schemetest::ExpectClean(h);
}

TEST(Mtk, EveryRegionGetsItsPatternBlockWithoutFileSystemBlocks)
{
    Layout l = Parts({{0, 3, 1, 0}, {3, 4, 1, 0}, {12, 512, 0, 0}});
    const Geometry g = Page2k(530);
    SchemeHarness h(MakeMtkCase("no fs blocks", false, g, l, {{{}, {268, 269}, {}, {}}}));
    h.Run();
    EXPECT_EQ(h.ProgrammedAt(1, 12), 12);
    EXPECT_EQ(h.ProgrammedAt(1, 13), 270);
    Bytes pat = h.ImagePage(13, 0);
    tabletest::SetLe32(pat, 64, 14);
    tabletest::SetLe32(pat, 320, 14);
    RefSpare(pat, g, true, 14);
    ExpectProgrammed(h, 1, 270, 0, pat, "pattern page of region 1");
    schemetest::ExpectClean(h);
}

TEST(Mtk, BlockTableEndingAtItsSizeIsWrittenInFull)
{
    // 512-byte pages: 128 entries a page. Partition 2 of 128 blocks fills
    // page 0; page 1 starts at entry 128 = Size (built, no entry); page 2
    // is past the table and stays the image's.
    Layout l = Parts({{0, 2, 1, 0}, {2, 128, 1, 1}, {140, 0, 0, 0}});
    const Geometry g{200, 4, 512, 16, 8, 8};
    const std::vector<std::uint32_t> bad0 = {1, 50};
    SchemeHarness h(MakeMtkCase("table end", false, g, l, {{bad0, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    Bytes p0 = h.ImagePage(2, 0);
    for (std::uint32_t m = 0; m < 128; ++m) tabletest::SetLe32(p0, 4 * m, Good(bad0, 0, 3 + m));
    RefSpare(p0, g, false, 0);
    EXPECT_EQ(tabletest::FirstDiff(tabletest::PageFor(h, 0, 2, 0), p0), -1);
    Bytes p1 = h.ImagePage(2, 1);
    RefSpare(p1, g, false, 0);
    EXPECT_EQ(tabletest::FirstDiff(tabletest::PageFor(h, 0, 2, 1), p1), -1);
    EXPECT_EQ(tabletest::FirstDiff(tabletest::PageFor(h, 0, 2, 2), h.ImagePage(2, 2)), -1);
    schemetest::ExpectClean(h);
}

// ---- invariants over random bad blocks and random valid placement tables

class MtkRandomTest : public ::testing::TestWithParam<GeoCase> {};

TEST_P(MtkRandomTest, LaysOutEveryLaneByTheRules)
{
    const Geometry g = GetParam().geo;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        Layout l = Worked();
        // Distinct ascending values below every lane's total capacity keep
        // every region within its good blocks.
        std::vector<std::uint32_t> pool(470);
        for (std::uint32_t i = 0; i < pool.size(); ++i) pool[i] = i;
        std::shuffle(pool.begin(), pool.end(), rng);
        const std::uint32_t L = std::uniform_int_distribution<std::uint32_t>(0, 40)(rng);
        l.parts[3].flag = L;
        l.placement.assign(pool.begin(), pool.begin() + L);
        std::sort(l.placement.begin(), l.placement.end());
        std::array<std::vector<std::uint32_t>, 4> bad;
        for (auto& b : bad) {
            // Few code-area bad blocks (the run must stay below S), any in the regions.
            b = skiptest::RandomBlocks(rng, 12, 530, std::uniform_int_distribution<std::uint32_t>(0, 6)(rng));
            if (rng() % 2) b.push_back(1 + rng() % 2);
        }
        SchemeCase c = MakeMtkCase(std::string(GetParam().name) + " seed " + std::to_string(seed), false, g, l, bad,
                                   std::uniform_int_distribution<unsigned>(1, 15)(rng));
        SchemeHarness h(c);
        WritePlacement(h, l, false);
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty()) << c.name;
        for (int lane = 0; lane < 4; ++lane) {
            if (!(c.lanes & (1u << lane))) continue;
            auto want = RefMap(l, false, bad[static_cast<std::size_t>(lane)], 10);
            for (auto [k, p] : want) EXPECT_EQ(h.ProgrammedAt(lane, k), p) << c.name << " lane " << lane << " logical " << k;
        }
        schemetest::ExpectClean(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Geometries, MtkRandomTest, ::testing::ValuesIn(kGeos),
                         [](const ::testing::TestParamInfo<GeoCase>& i) { return i.param.name; });

}  // namespace
}  // namespace mtktest
