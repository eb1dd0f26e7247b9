// The V310 layout's reading of the IM file, its block selection and the
// per-socket placement, on IM files written by the test's own writer.
#include <algorithm>
#include <functional>

#include "BBMgr_MTK_RJD_V310.h"
#include "RjdV310TestUtil.h"

namespace v310test {
namespace {

// Small blocks keep the tables on a few pages: 32 blocks of 4 pages of
// 4096 + 224 bytes, at most 4 bad; the scheme offers 28 blocks.
const Geometry kG{32, 4, 4096, 224, 8, 4};

// One FS image over logical 12 ... 15: the descriptor block, one
// mapping-table block (13) and two data blocks (14, 15); homes of groups
// 0 and 1, reserves from entry 2.
ImFile WithFs(const Geometry& g = kG)
{
    ImFile f = Standard(g);
    f.images.push_back({12, 4, 0x04});
    f.regions = {{12, {1, 2, 2, 2, 512, {Entry(20, 0), Entry(21, 1), Entry(22, 1), Entry(23, 0), Entry(24, 1),
                                            Entry(25, 0), Entry(26, 0), Entry(27, 0)}}}};
    return f;
}

sim::HostError InitError(const ImFile& f, const Geometry& g = kG)
{
    SchemeHarness h(MakeV310Case("refusal", g));
    WriteImage(h, f);
    h.Construct();
    return testsupport::HostErrorOf([&] { h.Initialize(); });
}

long LogCount(SchemeHarness& h, const std::string& line)
{
    const auto& log = h.Host().JobLog();
    return std::count(log.begin(), log.end(), line);
}

struct Refusal {
    const char* name;
    std::function<void(ImFile&)> edit;
    const char* text;
};

const Refusal kRefusals[] = {
    // Checked before any table is read: the control information would
    // run past the image.
    {"fdm_0x400", [](ImFile& f) { f.fdm = 0x400; f.ctrlCount = 200000; }, "IM File is not supported"},
    {"ecc_2", [](ImFile& f) { f.ecc = 2; }, "IM File is not supported"},
    {"imex_2", [](ImFile& f) { f.imex = 2; }, "IM File is not supported"},
    {"feature_1", [](ImFile& f) { f.feature = 1; }, "IM File is not supported"},
    {"block_size", [](ImFile& f) { f.blockKb = 32; }, "IM File is unmatch with device"},
    {"page_size", [](ImFile& f) { f.pageBytes = 2048; }, "IM File is unmatch with device"},
    {"bus_width", [](ImFile& f) { f.busWidth = 16; }, "IM File is unmatch with device"},
    {"b_image_not_last", [](ImFile& f) { f.images[1].flags = 0x80; }, "B-Image is not the last code image"},
    {"u_image_without_b_image", [](ImFile& f) { f.images[1].flags = 0x10; }, "U-Image is not the last code image"},
    {"dummy_in_boot_area", [](ImFile& f) { f.boot[0] = {0, 2}; }, "DummyBlk shouldn't be programmed!"},
    {"control_block_past_device", [](ImFile& f) { f.phyBlkIdx[3] = 32; }, "IM File Error.\n"},
    {"entry_past_offered_blocks", [](ImFile& f) { f.images[2] = {26, 3}; }, "IM File Error.\n"},
    {"region_past_its_image", [](ImFile& f) { f.images[3].blocks = 3; }, "IM File Error.\n"},
    {"region_that_does_not_advance",
     [](ImFile& f) { f.regions[0].d = {0, 2, 0, 0, 0, {Entry(20, 0)}}; }, "IM File Error.\n"},
    {"no_groups", [](ImFile& f) { f.regions[0].d.groups = 0; }, "IM File Error.\n"},
    {"nine_groups", [](ImFile& f) { f.regions[0].d.groups = 9; }, "IM File Error.\n"},
    {"entry_group_past_group_count", [](ImFile& f) { f.regions[0].d.entries[4] = Entry(24, 2); }, "IM File Error.\n"},
    {"table_below_use_counts", [](ImFile& f) { f.regions[0].d.d7 = 15; }, "IM File Error.\n"},
    // Nine data slots need 18 table bytes.
    {"table_shorter_than_data_slots",
     [](ImFile& f) {
         f.images[3].blocks = 11;
         f.regions[0].d = {1, 2, 9, 9, 16, std::vector<std::uint32_t>(10, Entry(20, 0))};
     },
     "IM File Error.\n"},
    {"more_data_than_entries", [](ImFile& f) { f.regions[0].d.entries.resize(1); }, "IM File Error.\n"},
    {"region_block_past_device", [](ImFile& f) { f.regions[0].d.entries[7] = Entry(32, 0); }, "IM File Error.\n"},
    // The control information's entries lie beyond the image.
    {"control_information_past_image", [](ImFile& f) { f.ctrlCount = 200000; }, "Size unmatch.\n"},
};

class V310Refusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(V310Refusal, InitializeRaises553)
{
    ImFile f = WithFs();
    GetParam().edit(f);
    const sim::HostError e = InitError(f);
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, GetParam().text);
    EXPECT_EQ(e.file, "bbm\\BBMgr_MTK_RJD_V310");
}

INSTANTIATE_TEST_SUITE_P(V310, V310Refusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.name); });

// The BRLYT holds 20-byte records of boot areas up to the end of the main
// area, the list page 16-byte records of code images: on 512 main bytes
// 25 boot areas and 30 code images fit, one more does not.
TEST(V310Map, TablesLargerThanTheirPagesAreRefused)
{
    const Geometry g = Geometry::SmallPage512(64, 4);
    auto withCounts = [&](std::size_t boot, std::size_t code) {
        ImFile f = Standard(g);
        f.boot.resize(boot, {1, 0});
        f.images.resize(code, {9, 0});
        return f;
    };
    EXPECT_EQ(InitError(withCounts(26, 3), g).text, "IM File Error.\n");
    EXPECT_EQ(InitError(withCounts(2, 31), g).text, "IM File Error.\n");
    for (const ImFile& f : {withCounts(25, 3), withCounts(2, 30)}) {
        SchemeHarness h(MakeV310Case("fits", g));
        WriteImage(h, f);
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
    }
}

TEST(V310Map, ImageReadsOutsideTheImageAreRefused)
{
    SchemeHarness h(MakeV310Case("reads", kG));
    WriteImage(h, Standard(kG));
    h.Construct();
    h.Initialize();
    auto& s = static_cast<BBMgr_MTK_RJD_V310&>(*h.Scheme());
    unsigned char buf[8];
    const std::uint64_t end = std::uint64_t{kG.dev_blocks} * kG.BlockBytes();
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { s.GetImageData(end, buf, 4, false, false); },
             [&] { s.GetImageData(0, nullptr, 4, false, false); },
             [&] { s.GetImageData(0, buf, 0, false, false); }}) {
        const sim::HostError e = testsupport::HostErrorOf(read);
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Invalid parameter for GetImageData.\n");
    }
    // Main areas only: the bytes after the first page's main area come from
    // the next page's main area.
    s.GetImageData(kG.PageBytes() - 224 - 2, buf, 4, true, false);
    const Bytes& img = h.Host().Image();
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{img[4094], img[4095], img[4320], img[4321]}));
}

TEST(V310Map, SelectionTakesTheBootAreasCodeImagesRegionsAndTheDummy)
{
    SchemeHarness h(MakeV310Case("selection", kG));
    WriteImage(h, WithFs());
    h.Construct();
    h.Initialize();
    for (std::uint32_t b = 0; b < 28; ++b) {
        const bool in = b <= 10 || (b >= 13 && b <= 15);
        EXPECT_EQ(h.Host().BlockSelectGet(1, b) != 0, in) << "block " << b;
    }
    // Everything out, then the selected blocks in; one commit.
    const auto& changes = h.Host().SelectionChanges();
    ASSERT_EQ(changes.size(), 28u + 14u);
    EXPECT_EQ(changes.front(), "map 1 block 0 out");
    EXPECT_EQ(changes.back(), "map 1 block 0 in");
}

TEST(V310Map, WithoutBadBlocksBootFromBlock0AndCodeAlongTheProgression)
{
    ImFile f = Standard(kG);
    f.phyBlkIdx = {0, 1, 2, 3, 14, 15, 16, 17, 18, 19, 20, 21};   // code from 3 on follows the list
    SchemeHarness h(MakeV310Case("plain", kG));
    Map(h, f);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Phys(h, lane, 0), 31u);   // the dummy
        const std::uint32_t want[] = {0, 1, 2, 3, 14, 15, 16, 17, 18, 19};
        for (std::uint32_t L = 1; L <= 10; ++L) EXPECT_EQ(Phys(h, lane, L), want[L - 1]) << "logical " << L;
        EXPECT_EQ(Phys(h, lane, 11), 31u);   // unmapped
    }
    ExpectClean(h);
}

TEST(V310Map, BadHomeInCodeImage0IsReplacedAfterTheImagesSpan)
{
    SchemeHarness h(MakeV310Case("image0", kG, {{{4}, {3}, {2}, {}}}));
    Map(h, Standard(kG));
    // Lane 0: image 0 (logical 4, 5) has homes 3 and 4; 4 is bad and is
    // replaced by 5, the first good block after the span; image 1 follows.
    EXPECT_EQ(Phys(h, 0, 4), 3u);
    EXPECT_EQ(Phys(h, 0, 5), 5u);
    EXPECT_EQ(Phys(h, 0, 6), 6u);
    // Lane 1: home 3 is bad: logical 4 goes to 5, logical 5 keeps 4.
    EXPECT_EQ(Phys(h, 1, 4), 5u);
    EXPECT_EQ(Phys(h, 1, 5), 4u);
    EXPECT_EQ(Phys(h, 1, 6), 6u);
    // Lane 2: block 2 is in a boot area, which skips it.
    EXPECT_EQ(Phys(h, 2, 3), 3u);
    EXPECT_EQ(Phys(h, 2, 4), 4u);
    ExpectClean(h);
}

TEST(V310Map, Flag0x40PutsTheFirstBlockOnTheLastSlot)
{
    ImFile f = Standard(kG);
    f.images[1].flags = 0x40;
    SchemeHarness h(MakeV310Case("rotate", kG));
    Map(h, f);
    // Slots 5, 6, 7 in order for A, B, C (logical 6, 7, 8).
    EXPECT_EQ(Phys(h, 0, 6), 7u);
    EXPECT_EQ(Phys(h, 0, 7), 5u);
    EXPECT_EQ(Phys(h, 0, 8), 6u);
    ExpectClean(h);
}

TEST(V310Map, DummyOnEachSocketsLastGoodBlock)
{
    SchemeHarness h(MakeV310Case("dummy", kG, {{{31}, {30, 31}, {}, {29}}}));
    Map(h, Standard(kG));
    EXPECT_EQ(Phys(h, 0, 0), 30u);
    EXPECT_EQ(Phys(h, 1, 0), 29u);
    EXPECT_EQ(Phys(h, 2, 0), 31u);
    EXPECT_EQ(Phys(h, 3, 0), 31u);
}

TEST(V310Map, DummyIsNeverGivenToAnArea)
{
    // The progression ends on the last block, the dummy's: image 2 gets
    // the block below it.
    ImFile f = Standard(kG);
    f.phyBlkIdx = {0, 1, 2, 3, 4, 5, 6, 7, 8, 31, 30};
    SchemeHarness h(MakeV310Case("taken", kG));
    Map(h, f);
    EXPECT_EQ(Phys(h, 0, 0), 31u);
    EXPECT_EQ(Phys(h, 0, 9), 8u);
    EXPECT_EQ(Phys(h, 0, 10), 30u);
    ExpectClean(h);
}

// Socket failures of the remap: the line and one report per lane, and
// the lane stops at its first failure.
struct LaneFailure {
    const char* name;
    std::function<void(ImFile&)> edit;
    std::array<std::vector<std::uint32_t>, 4> bad;
    unsigned failing;   // lanes reported
};

const LaneFailure kLaneFailures[] = {
    // The progression ends inside code image 1 (positions 5 ... 7).
    {"progression_runs_out", [](ImFile& f) { f.phyBlkIdx = Identity(7); }, {}, 0xF},
    // Boot area 1 needs two positions, its extent is one; then the
    // progression also runs out: still one report.
    {"boot_area_beyond_its_extent",
     [](ImFile& f) { f.boot[1].reserve = 1; f.phyBlkIdx = Identity(7); }, {}, 0xF},
    {"code_image_beyond_its_extent", [](ImFile& f) { f.images[1].reserve = 2; }, {}, 0xF},
    // A bad block makes image 0 need a third position: reserve 2 is short
    // only on lane 2.
    {"extent_short_by_a_bad_block", [](ImFile& f) { f.images[0].reserve = 2; }, {{{}, {}, {3}, {}}}, 0x4},
    // Boot area 0 at logical 5 ... 7 allows two of the blocks 5 ... 7 bad.
    {"allowance_exceeded",
     [](ImFile& f) {
         f.boot = {{5, 3, 0, 2}};
         f.images = {{8, 2}};
     },
     {{{5, 6, 7}, {5, 6}, {}, {}}}, 0x1},
    // Lane 3's two bad group-0 reserves leave no group-0 block for the
    // mapping-table block above the reserves in use.
    {"no_mapping_table_block", [](ImFile& f) { f.images.push_back({12, 4, 0x04});
         f.regions = {{12, {1, 2, 2, 2, 512, {Entry(20, 0), Entry(21, 1), Entry(22, 0), Entry(23, 0), Entry(24, 1)}}}}; },
     {{{}, {}, {}, {20, 23}}}, 0x8},
    // Lane 1: the group-1 home and both group-1 reserves are bad.
    {"no_reserve_left", [](ImFile& f) { f.images.push_back({12, 4, 0x04});
         f.regions = {{12, {1, 2, 2, 2, 512, {Entry(20, 0), Entry(21, 1), Entry(22, 1), Entry(23, 0), Entry(24, 1),
                                               Entry(25, 0)}}}}; },
     {{{}, {21, 22, 24}, {}, {}}}, 0x2},
};

class V310LaneFailure : public ::testing::TestWithParam<LaneFailure> {};

TEST_P(V310LaneFailure, ReportsTheLaneOnceWithTheLine)
{
    ImFile f = Standard(kG);
    GetParam().edit(f);
    SchemeHarness h(MakeV310Case("failure", kG, GetParam().bad));
    WriteImage(h, f);
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Detect(), GetParam().failing == 0xF);
    unsigned mask = 0;
    for (const auto& r : h.Host().FailReports()) {
        EXPECT_EQ(r.op, 6);
        EXPECT_EQ(mask & r.mask, 0u) << "lane reported twice";
        mask |= r.mask;
    }
    EXPECT_EQ(mask, GetParam().failing);
    for (int lane = 0; lane < 4; ++lane) {
        const std::string line = "Not enough blocks on SKT " + std::to_string(4 - lane) + " \n";
        EXPECT_EQ(LogCount(h, line), (GetParam().failing >> lane) & 1u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(V310, V310LaneFailure, ::testing::ValuesIn(kLaneFailures),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(V310Map, FsDataBlockOnABadHomeTakesTheNextReserveOfItsGroup)
{
    SchemeHarness h(MakeV310Case("fs", kG, {{{20}, {21}, {20, 23}, {}}}));
    Map(h, WithFs());
    // Homes 20 (group 0) and 21 (group 1); the mapping-table block is the
    // top group-0 entry, 27.
    EXPECT_EQ(Phys(h, 3, 14), 20u);
    EXPECT_EQ(Phys(h, 3, 15), 21u);
    EXPECT_EQ(Phys(h, 3, 13), 27u);
    EXPECT_EQ(Phys(h, 0, 14), 23u);   // entry 2 is group 1: skipped
    EXPECT_EQ(Phys(h, 1, 15), 22u);
    EXPECT_EQ(Phys(h, 2, 14), 25u);   // the bad reserve 23 passed over
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Phys(h, lane, 13), 27u);
    ExpectClean(h);
}

// Random bad blocks on the four page shapes, with an FS region whose
// table names blocks near the top: whole jobs never put two logical blocks
// on one physical block nor data on a bad one.
class V310Random : public ::testing::TestWithParam<Shape> {};

TEST_P(V310Random, WholeJobsKeepBlocksApart)
{
    const Geometry g = GetParam().g;
    const std::uint32_t t = g.dev_blocks - 8;
    ImFile f = Standard(g);
    f.images.push_back({12, 4, 0x04});
    f.regions = {{12, {1, 2, 2, 2, 512,
                       {Entry(t, 0), Entry(t + 1, 1), Entry(t + 2, 1), Entry(t + 3, 0), Entry(t + 4, 1),
                        Entry(t + 5, 0)}}}};
    tabletest::RandomInvariants(GetParam().name, MakeV310Case(GetParam().name, g), 6,
                                [&](SchemeHarness& h) { WriteImage(h, f); });
}

INSTANTIATE_TEST_SUITE_P(V310, V310Random, ::testing::ValuesIn(kShapes),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace v310test
