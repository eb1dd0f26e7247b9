// The "Skip with Partition" schemes (0x42, 0x78, 0x95, 0xd7) through the
// scheme harness: bounds in pages, the reserve and outside steps with one
// commit, the per-partition maps and their shortage report, the pair range
// of 0xd7, the boot copy of 0x78, what 0x95 gives the blocks the host keeps
// selected, and the checks that come before any selection change.
#include <gtest/gtest.h>

#include "BBMgr_Skip_Partition_OMAP_boot.h"
#include "LM_Phapi.h"
#include "OseSim.h"
#include "PartitionTestUtil.h"
#include "SkipPartitionScheme.h"

namespace {

using namespace parttest;

Geometry Full() { return Geometry::ThisPart(2048); }

// The table of the worked example: 0..1279 / 1000 pages, 2560..6399 / 3200.
Settings Example() { return SmpSettings({{0, 1279, 1000}, {2560, 6399, 3200}}); }

const PartitionCore& Core(SchemeHarness& h) { return static_cast<SkipPartitionScheme&>(*h.Scheme()).Core(); }

TEST(Smp, ExampleTableInPages)
{
    SchemeHarness h(PartCase("smp-example", kSmp, Full(), 0, Example()));
    h.Construct();
    h.Initialize();
    const PartitionCore& c = Core(h);
    EXPECT_EQ(c.Start(0), 0u);
    EXPECT_EQ(c.End(0), 19u);
    EXPECT_EQ(c.Length(0), 16u);
    EXPECT_EQ(c.Gap(0), 4u);
    EXPECT_EQ(c.Start(1), 40u);
    EXPECT_EQ(c.End(1), 99u);
    EXPECT_EQ(c.Length(1), 50u);
    EXPECT_EQ(c.Gap(1), 10u);
    EXPECT_EQ(h.Host().Commits(), 1u);
    // Reserve step from the last partition down, then the outside step upward.
    std::vector<std::string> want = OutDownFrom(99, 90);
    for (auto& s : OutDownFrom(19, 16)) want.push_back(s);
    for (std::uint32_t b = 20; b <= 39; ++b) want.push_back("map 1 block " + std::to_string(b) + " out");
    for (std::uint32_t b = 100; b <= 2047; ++b) want.push_back("map 1 block " + std::to_string(b) + " out");
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    EXPECT_EQ(Unselected(h.Host(), 2048), Join({Blocks(16, 39), Blocks(90, 2047)}));
    schemetest::ExpectClean(h);
}

TEST(Smp, LengthRoundsUpToWholeBlocks)
{
    for (auto [pages, blocks] : {std::pair<unsigned long, std::uint32_t>{64, 1}, {65, 2}, {1, 1}, {0, 0}}) {
        SchemeHarness h(PartCase("smp-length", kSmp, Full(), 0, SmpSettings({{128, 640, pages}})));
        h.Construct();
        h.Initialize();
        EXPECT_EQ(Core(h).Start(0), 2u);
        EXPECT_EQ(Core(h).End(0), 10u);
        EXPECT_EQ(Core(h).Length(0), blocks) << pages << " pages";
        schemetest::ExpectClean(h);
    }
}

TEST(Smp, EndOnAnyPageOfTheLastBlock)
{
    for (unsigned long end : {2047ul * 64, 2048ul * 64 - 1}) {
        SchemeHarness h(PartCase("smp-end", kSmp, Full(), 0, SmpSettings({{2040 * 64, end, 64}})));
        h.Construct();
        h.Initialize();
        EXPECT_EQ(Core(h).End(0), 2047u);
        schemetest::ExpectClean(h);
    }
}

TEST(Smp, BadBlocksAreSkippedInsideThePartition)
{
    SchemeHarness h(PartCase("smp-bad-2-3", kSmp, Full(), 0, Example(), {{{2, 3, 30}, {}, {}, {45}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const std::pair<std::uint32_t, unsigned long> want[] = {{0, 0},   {1, 1},   {2, 4},  {3, 5},
                                                            {15, 17}, {16, 18}, {19, 21}};
    for (auto [k, p] : want) EXPECT_EQ(h.Translate(k)[0], p) << k;
    EXPECT_EQ(h.Translate(45)[3], 46u);
    EXPECT_EQ(h.Translate(30)[0], kUnused) << "outside every partition";
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

class SmpShortage : public ::testing::TestWithParam<std::pair<int, unsigned>> {};

TEST_P(SmpShortage, FiveBadBlocksInThe4BlockReserve)
{
    const auto [lane, mask] = GetParam();
    BadLists bad;
    bad[lane] = {1, 4, 8, 12, 19};
    SchemeHarness h(PartCase("smp-short", kSmp, Full(), 0, Example(), bad));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, mask,
                                   "Not enough blocks in partition 0 on DUT" + std::to_string(4 - lane) + " \n");
    EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    EXPECT_EQ(h.Host().FailReports()[0].value, 1u);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Lanes, SmpShortage,
                         ::testing::Values(std::pair<int, unsigned>{0, 0x1}, std::pair<int, unsigned>{3, 0x8}),
                         [](const auto& i) { return "lane" + std::to_string(i.param.first); });

TEST(Smp, NoPartitionSwitchesOutEveryBlock)
{
    SchemeHarness h(PartCase("smp-none", kSmp, Geometry::ThisPart(64), 0, SmpSettings({})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 64), Blocks(0, 63));
    EXPECT_EQ(h.Host().Commits(), 1u);
    EXPECT_FALSE(h.Detect());
    for (std::uint32_t k : {0u, 63u}) EXPECT_EQ(h.Translate(k)[2], kUnused);
    schemetest::ExpectClean(h);
}

class SmpMarks : public ::testing::TestWithParam<unsigned long> {};

TEST_P(SmpMarks, SixtyFourEntriesFromTheTrio)
{
    Settings s = Example();
    s.push_back({"Special BB Mark Valid", 1});
    s.push_back({"Bad Block Marker Offset", 1});
    SchemeHarness h(PartCase("smp-marks", GetParam(), Full(), 0, s));
    h.Construct();
    h.Initialize();
    ASSERT_TRUE(h.Scheme()->HasSpecialBBmark());
    const unsigned short* a = h.Scheme()->GetSpecialBBmark();
    std::vector<unsigned short> want(64, 0);
    want[0] = want[1] = 3;
    want[63] = 15;
    EXPECT_EQ(std::vector<unsigned short>(a, a + 64), want);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SmpMarks, ::testing::Values(kSmp, kSmpV21),
                         [](const auto& i) { return i.param == kSmp ? "smp" : "v21"; });

TEST(Smp, OmapSchemesOfferNoMarkArray)
{
    for (unsigned long id : {kSmpOmap, kSmpNoOmap}) {
        SchemeHarness h(PartCase("smp-omap-marks", id, Geometry::ThisPart(64), 8, SmpSettings({{0, 255, 0}})));
        h.Host().SetWorkSpaceSize(64 * 4320);
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Scheme()->HasSpecialBBmark()) << std::hex << id;
        EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
        schemetest::ExpectClean(h);
    }
}

// ---- 0xd7: the pair range ----

Settings V21(unsigned long first, unsigned long last)
{
    Settings s = Example();
    s.push_back({"SWP: Special Range Start Block", first});
    s.push_back({"SWP: Special Range End Block", last});
    return s;
}

TEST(SmpV21, DefaultRangeMapsAsThePlainScheme)
{
    const BadLists bad = {{{2, 3, 41, 77}, {5}, {}, {50, 51}}};
    std::vector<std::array<unsigned long, 4>> plain;
    for (unsigned long id : {kSmp, kSmpV21}) {
        SchemeHarness h(PartCase("v21-default", id, Full(), 0, Example(), bad));
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        if (id == kSmpV21) {
            auto& s = static_cast<SkipPartitionScheme&>(*h.Scheme());
            EXPECT_EQ(s.PairRangeStart(), 509u);
            EXPECT_EQ(s.PairRangeEnd(), 3708u);
        }
        for (std::uint32_t k = 0; k < 2048; ++k) {
            if (id == kSmp)
                plain.push_back(h.Translate(k));
            else
                ASSERT_EQ(h.Translate(k), plain[k]) << k;
        }
        schemetest::ExpectClean(h);
    }
}

struct PairCase {
    const char* name;
    std::vector<std::uint32_t> bad;
    std::vector<std::pair<std::uint32_t, unsigned long>> map;
};

class SmpV21Pairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(SmpV21Pairs, BadBlockMovesTheWholePair)
{
    const PairCase& pc = GetParam();
    SchemeHarness h(PartCase(pc.name, kSmpV21, Full(), 0, V21(40, 49), {{pc.bad, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    for (auto [k, p] : pc.map) EXPECT_EQ(h.Translate(k)[0], p) << pc.name << " logical " << k;
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmpV21Pairs,
    ::testing::Values(PairCase{"bad43", {43}, {{40, 40}, {41, 41}, {42, 44}, {43, 45}, {48, 50}, {49, 51}, {50, 52}}},
                      PairCase{"bad42_43_60", {42, 43, 60}, {{42, 44}, {43, 45}, {57, 59}, {58, 61}}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(SmpV21, PairsPushingDataPastEndAreAShortage)
{
    // Blocks 40..49 with one reserve block: bad 41 spoils the pair 40/41,
    // so the ninth data block would land on block 50, past End.
    Settings s = SmpSettings({{40 * 64, 49 * 64, 9 * 64}});
    s.push_back({"SWP: Special Range Start Block", 40});
    s.push_back({"SWP: Special Range End Block", 49});
    SchemeHarness h(PartCase("v21-overflow", kSmpV21, Full(), 0, s, {{{41}, {}, {}, {60}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(48)[0], 50u);
    EXPECT_EQ(h.Translate(48)[3], 48u) << "no bad block inside";
    skiptest::ExpectOnlyLaneFailed(h, 0x1, "Not enough blocks in partition 0 on DUT4 \n");
    schemetest::ExpectClean(h);
}

// ---- 0x78: the boot copy ----

SchemeCase OmapCase(std::string name, BadLists bad = {})
{
    // Partition 1 is blocks 0..3 (pages 0..255); partition 2 blocks 8..11.
    return PartCase(std::move(name), kSmpOmap, Geometry::ThisPart(16), 12,
                    SmpSettings({{0, 255, 64}, {8 * 64, 11 * 64 + 63, 2 * 64}}), std::move(bad));
}

TEST(SmpOmap, BlocksOfPartition0HoldCopiesOfImageBlock0)
{
    SchemeHarness h(OmapCase("omap-boot", {{{2}, {}, {}, {1, 9}}}));
    h.Host().SetWorkSpaceSize(64 * 4320);
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Core(h).Length(0), 3u);
    EXPECT_EQ(h.Host().Commits(), 1u);
    // Blocks 0..2 in, 3 out; partition 2's reserve out; the rest as the host had it.
    std::vector<std::string> want = {"map 1 block 0 in", "map 1 block 1 in", "map 1 block 2 in", "map 1 block 3 out"};
    for (auto& s : OutDownFrom(11, 10)) want.push_back(s);
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    ASSERT_FALSE(h.Detect());
    const std::pair<std::uint32_t, unsigned long> map[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}};
    for (auto [k, p] : map) EXPECT_EQ(h.Translate(k)[0], p) << k;
    h.Erase();
    h.Program();
    EXPECT_EQ(h.Verify(), 0u);
    // Physical blocks 0, 1 and 3 of lane 0 hold image block 0, spare bytes included.
    for (std::uint32_t phys : {0u, 1u, 3u}) {
        const auto& blk = h.Device(0).blocks.at(phys);
        ASSERT_EQ(blk.pages.size(), 64u) << phys;
        for (const auto& [page, bytes] : blk.pages) ASSERT_EQ(bytes, h.ImagePage(0, page)) << phys << " page " << page;
    }
    EXPECT_EQ(h.ProgrammedAt(0, 3), -1);
    // Partition 2 carries image blocks 8 and 9; blocks outside get nothing.
    ExpectPartitionLayout(h, {{0, 3, 3}, {8, 11, 2}},
                          [&](std::uint32_t k, std::uint32_t page) { return h.ImagePage(k < 8 ? 0 : k, page); });
    schemetest::ExpectClean(h);
}

TEST(SmpOmap, TwoBadBlocksInPartition0AreAShortage)
{
    SchemeHarness h(OmapCase("omap-short", {{{1, 2}, {}, {}, {}}}));
    h.Host().SetWorkSpaceSize(64 * 4320);
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x1, "Not enough blocks in partition 0 on DUT4 \n");
    schemetest::ExpectClean(h);
}

TEST(SmpOmap, CopyIsTakenOnceFromImageOffset0)
{
    SchemeHarness h(OmapCase("omap-once"));
    h.Host().SetWorkSpaceSize(64 * 4320 + 100);
    h.Construct();
    h.Initialize();
    const std::vector<std::uint8_t> first(h.Host().WorkSpace().begin(), h.Host().WorkSpace().begin() + 64 * 4320);
    EXPECT_EQ(first, std::vector<std::uint8_t>(h.Host().Image().begin(), h.Host().Image().begin() + 64 * 4320));
    std::fill(h.Host().WorkSpace().begin(), h.Host().WorkSpace().end(), 0x5A);
    h.Scheme()->Initialize();
    EXPECT_EQ(h.Host().WorkSpace()[0], 0x5A) << "a second Initialize fetches nothing";
    schemetest::ExpectClean(h);
}

TEST(SmpOmap, WorkSpaceOrImageTooSmallForTheCopy)
{
    {
        SchemeHarness h(OmapCase("omap-small-space"));
        h.Host().SetWorkSpaceSize(64 * 4320 - 1);
        const sim::HostError e = InitializeError(h);
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Not enough work space for the boot block copy.");
        schemetest::ExpectClean(h);
    }
    {
        SchemeHarness h(OmapCase("omap-short-image"));
        h.Host().SetWorkSpaceSize(64 * 4320);
        h.Host().SetImage(std::vector<std::uint8_t>(4320 * 10, 0x11), 4320, 64);
        const sim::HostError e = InitializeError(h);
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Image too short for the boot block copy.");
        schemetest::ExpectClean(h);
    }
}

// A host whose image read hands back a buffer of its own instead of
// filling the one it was given.
class OwnBufferHost : public sim::SimHost {
public:
    unsigned long ImageDataGet(std::uint64_t offset, unsigned char** buffer, unsigned long length) override
    {
        const std::uint64_t n = std::min<std::uint64_t>(length, Image().size() - offset);
        m_own.assign(Image().begin() + static_cast<std::ptrdiff_t>(offset),
                     Image().begin() + static_cast<std::ptrdiff_t>(offset + n));
        *buffer = m_own.data();
        return static_cast<unsigned long>(n);
    }

private:
    std::vector<std::uint8_t> m_own;
};

TEST(SmpOmap, CopyComesFromWhereTheHostPointsTo)
{
    sim::SimBoard board{1, 5};
    OwnBufferHost host;
    LM_Phapi::ResetForTest();
    host.AttachBoard(&board);
    host.SetSocketsInJob(0xF);
    LM_Phapi::LMRegisterAPI(&host);
    const std::uint32_t blockBytes = 64 * 4320;
    std::vector<std::uint8_t> image(2 * blockBytes);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    host.SetImage(image, 4320, 64);
    host.SetWorkSpaceSize(blockBytes);
    for (const auto& [name, value] : SmpSettings({{0, 255, 64}})) host.SetSetting(name, value);
    BadBlockMgr::BB_SCHEME_PARAMS params{16, 2, 64, 4, 4096, 224, &host, 8, 0, 0, 0, 0, 0};
    BadBlockMgr* s = BBMgr_SkipMPF_OMAP::Construct(&params);
    s->Initialize();
    s->NewDevicesNotify();
    EXPECT_FALSE(s->BadBlocksReadNotify());
    ImagePageInfo window = host.MakeWindow(0, 2);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    unsigned char* data[4] = {};
    s->PageDataGet(1, 5, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned char* d : data) {
        ASSERT_EQ(d, host.WorkSpace().data() + 5 * 4320);
        EXPECT_TRUE(std::equal(d, d + 4320, image.begin() + 5 * 4320));
    }
    s->DeleteObj();
    EXPECT_EQ(host.AllocationsOutstanding(), 0u);
    LM_Phapi::ResetForTest();
}

// ---- 0x95: blocks the host keeps selected ----

TEST(SmpNoOmap, KeptBlocksGetDataOnlyInsideTheirPartition)
{
    // Partition 0 (blocks 0..9, 8 data) keeps its reserve selected; lane 0's
    // bad block 3 pushes logical 9 onto block 10, partition 1's first block.
    const std::vector<Part> parts = {{0, 9, 8}, {10, 19, 10}};
    Settings s = SmpSettings({InPages(parts[0], 64), InPages(parts[1], 64)});
    SchemeHarness h(PartCase("noomap-kept", kSmpNoOmap, Geometry::ThisPart(32), 32, s, {{{3}, {}, {}, {}}}));
    h.Run();
    EXPECT_EQ(h.Host().Commits(), 1u);
    EXPECT_TRUE(h.Host().SelectionChanges().empty()) << "partition 1 has no reserve; nothing else is touched";
    EXPECT_EQ(h.Translate(9)[0], 10u);
    EXPECT_EQ(h.ProgrammedAt(0, 9), -1) << "past partition 0's End";
    EXPECT_EQ(h.ProgrammedAt(1, 9), 9) << "inside on lane 1";
    EXPECT_EQ(h.ProgrammedAt(0, 10), 10);
    for (std::uint32_t k = 20; k < 32; ++k) EXPECT_EQ(h.ProgrammedAt(1, k), -1) << "outside every partition";
    // Read-back leaves what no partition maps untouched.
    const std::size_t blockBytes = 64 * 4320;
    EXPECT_TRUE(std::all_of(h.ReadBack().begin() + 20 * blockBytes, h.ReadBack().end(), [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::equal(h.ReadBack().begin(), h.ReadBack().begin() + 9 * blockBytes, h.Host().Image().begin()));
    schemetest::ExpectClean(h);
}

// ---- errors, before any selection change ----

class SmpError : public ::testing::TestWithParam<InitErrorCase> {};

TEST_P(SmpError, RaisedBeforeAnySelectionChange) { ExpectInitError(GetParam()); }

Settings WithNumber(Settings s, unsigned long n)
{
    s[0].second = n;
    return s;
}

Settings WithMark(Settings s, unsigned long offset)
{
    s.push_back({"Special BB Mark Valid", 1});
    s.push_back({"Bad Block Marker Offset", offset});
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmpError,
    ::testing::Values(
        InitErrorCase{"end_past_device", kSmp, SmpSettings({{0, 2048 * 64, 64}}),
                      "Partition End Address exceeds device size."},
        InitErrorCase{"number_above_28", kSmp, WithNumber(Example(), 29),
                      "Unexpected setting for SMP Partition Number"},
        InitErrorCase{"number_above_16", kSmpNoOmap, WithNumber(Example(), 17),
                      "Unexpected setting for SMP Partition Number"},
        InitErrorCase{"omap_number_0", kSmpOmap, SmpSettings({}), "Unexpected setting for SMP Partition Number"},
        InitErrorCase{"missing_end", kSmp, Settings{{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 0}},
                      "Missing parameter: SMP Partition 1 End"},
        InitErrorCase{"start_after_end", kSmp, SmpSettings({{1280, 640, 64}}),
                      "SMP Partition 1 Start lies after its End."},
        InitErrorCase{"length_past_size", kSmp, SmpSettings({{0, 1279, 1281}}),
                      "SMP Partition 1 Length exceeds the partition."},
        InitErrorCase{"overlap", kSmpNoOmap, SmpSettings({{0, 1279, 64}, {1216, 2559, 64}}),
                      "SMP Partition 2 overlaps SMP Partition 1."},
        InitErrorCase{"descending", kSmpOmap, SmpSettings({{2560, 6399, 3200}, {0, 1279, 1000}}),
                      "SMP Partition 2 lies before SMP Partition 1."},
        InitErrorCase{"odd_pair_range", kSmpV21, V21(40, 48), "The special Range must have even number of blocks!"},
        InitErrorCase{"marker_offset_on_end_code", kSmpV21, WithMark(Example(), 63),
                      "Unexpected setting for Bad Block Marker Offset"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
