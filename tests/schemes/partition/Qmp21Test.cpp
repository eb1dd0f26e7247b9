// "Qualcomm Multiple Partition v2.1" (and its "Enhance" registration) and
// the Zelcoria V780 scheme built on it, through the scheme harness: the
// data offset, the data-only selection with its single commit, the maps
// with data running past End, the signed shortage, the 64-entry mark
// array, partition 0 one to one and the block-7 reports.
#include <gtest/gtest.h>

#include <random>

#include "Qmp21Scheme.h"
#include "VariantTestUtil.h"

namespace {

using namespace parttest;

Geometry Full() { return Geometry::ThisPart(2048); }

const std::array<unsigned long, 4> kNone = {kUnused, kUnused, kUnused, kUnused};

TEST(Qmp21, WithoutOffsetItEqualsTheCoreForTheSameTable)
{
    const std::vector<Part> parts = {{10, 29, 15}, {40, 59, 20}, {70, 99, 1}};
    const BadLists bad = {{{11, 12}, {45}, {}, {71, 72, 73}}};
    for (unsigned long id : {kQmp21, kQmp21Enhance}) {
        const Outcome core = OutcomeOf(PartCase("core", kQmp, Geometry::ThisPart(128), 0, QmpSettings(parts), bad));
        const Outcome v21 =
            OutcomeOf(PartCase("v21", id, Geometry::ThisPart(128), 0, Qmp21Settings(parts, 5), bad));
        ExpectSameOutcome(core, v21, "v2.1 against the core");
    }
}

TEST(Qmp21, OneBlockOffsetShiftsTheDataByABlock)
{
    const Geometry g = Full();
    SchemeHarness h(PartCase("v21-offset1", kQmp21, g, 0, Qmp21Settings({{0, 99, 90}}, 1, BlockWords(g, 1))));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Host().Commits(), 1u);
    EXPECT_EQ(Unselected(h.Host(), 2048), Join({Blocks(0, 0), Blocks(91, 2047)}));
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(0), kNone);
    EXPECT_EQ(h.Translate(1)[0], 0u);
    EXPECT_EQ(h.Translate(90)[3], 89u);
    auto& s = static_cast<Qmp21Scheme&>(*h.Scheme());
    EXPECT_EQ(s.DataOffsetBlocks(), 1u);
    EXPECT_EQ(s.MaxPartitions(), 1u);
    schemetest::ExpectClean(h);
}

// Two partitions whose data (after a two-block header) run past their End
// into the next partition's first logical blocks: every data block lands
// on its partition's j-th good block, none is overwritten by the next
// partition's walk, and the whole job lays them out so.
TEST(Qmp21, DataPastEndLandOnTheirOwnPartition)
{
    const Geometry g = Geometry::ThisPart(40, 6);
    const std::vector<Part> parts = {{0, 9, 9}, {10, 19, 9}, {20, 29, 10}};
    const std::uint32_t off = 2;
    const BadLists bad = {{{3}, {12}, {35}, {}}};
    SchemeHarness h(PartCase("v21-past-end", kQmp21, g, 32, Qmp21Settings(parts, 3, BlockWords(g, off)), bad));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<bool> data(32, false);
        for (const Part& p : parts)
            for (std::uint32_t j = 0; j < p.length; ++j) {
                const std::uint32_t k = p.start + off + j;
                data[k] = true;
                ASSERT_EQ(h.ProgrammedAt(lane, k), skiptest::NthGoodFrom(bad[lane], p.start, j))
                    << "lane " << lane << " logical " << k;
                const auto& blk = h.Device(lane).blocks.at(static_cast<std::uint32_t>(h.ProgrammedAt(lane, k)));
                EXPECT_EQ(blk.pages.at(5), h.ImagePage(k, 5)) << "lane " << lane << " logical " << k;
            }
        for (std::uint32_t k = 0; k < 32; ++k) {
            if (!data[k]) {
                EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << "lane " << lane << " logical " << k;
            }
        }
    }
    // Partition 0's last data block is logical 10, partition 1's Start.
    EXPECT_EQ(h.Translate(10)[0], 9u);
    EXPECT_EQ(h.Translate(10)[1], 8u);
    schemetest::ExpectClean(h);
}

TEST(Qmp21, UnusedPartitionsSelectNothing)
{
    // An unused entry with a Length would otherwise keep blocks 0..L-2.
    Settings s = Qmp21Settings({{20, 29, 5}}, 2);
    for (auto& [n, v] : s)
        if (n == "QMP Partition 1 Length") v = 6;
    SchemeHarness h(PartCase("v21-unused-length", kQmp21, Geometry::ThisPart(64), 0, s));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 64), Join({Blocks(0, 19), Blocks(25, 63)}));
    schemetest::ExpectClean(h);
}

TEST(Qmp21, LengthAboveSizeIsAShortageOfEveryLane)
{
    SchemeHarness h(PartCase("v21-length", kQmp21, Geometry::ThisPart(64), 0, Qmp21Settings({{0, 9, 11}}, 1)));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().FailReports().size(), 4u);
    for (const char* line : {"Not enough blocks in partition 0 on DUT4 \n",
        "Not enough blocks in partition 0 on DUT1 \n"})
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), line)) << line;
    schemetest::ExpectClean(h);
}

class Qmp21Error : public ::testing::TestWithParam<InitErrorCase> {};

TEST_P(Qmp21Error, RaisedBeforeAnySelectionChange) { ExpectInitError(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Qmp21Error,
    ::testing::Values(
        // No partition setting at all: the offset is refused first.
        InitErrorCase{"half_block_offset", kQmp21,
                      {{"QMP Max Partitions", 1}, {"QMP Data Offset", BlockWords(Full(), 1) / 2}},
                      "This algorithm only supports data beginning at a block offset."},
        InitErrorCase{"no_partitions", kQmp21, Qmp21Settings({}, 0), "Image Error: Number of Partitions set to 0."},
        InitErrorCase{"more_than_the_table", kQmp21, Qmp21Settings({{0, 9, 5}}, 29),
                      "Unexpected setting for QMP Max Partitions"},
        InitErrorCase{"offset_missing", kQmp21, {{"QMP Max Partitions", 1}}, "Missing parameter: QMP Data Offset"},
        InitErrorCase{"partition_missing", kQmp21, {{"QMP Max Partitions", 1}, {"QMP Data Offset", 0}},
                      "Missing parameter: QMP Partition 0 Start"},
        InitErrorCase{"end_past_device", kQmp21, Qmp21Settings({{0, 2048, 5}}, 1),
                      "Partition End Address exceeds device size."},
        InitErrorCase{"data_past_device", kQmp21, Qmp21Settings({{2040, 2047, 8}}, 1, BlockWords(Full(), 1)),
                      "QMP Partition 0 data run past the device end."},
        InitErrorCase{"overlap", kQmp21, Qmp21Settings({{0, 9, 5}, {9, 19, 5}}, 2),
                      "QMP Partition 1 overlaps QMP Partition 0."},
        InitErrorCase{"mark_position_on_end_code", kQmp21,
            Plus(Qmp21Settings({{0, 9, 5}}, 1), {{"BB Mark position", 63}}),
                      "Unexpected setting for BB Mark position"},
        InitErrorCase{"zelcoria_partition0_unused", kZelcoria, Qmp21Settings({}, 2),
                      "Unexpected setting for QMP Partition 0 Start"}),
    [](const auto& i) { return std::string(i.param.name); });

struct Mark21Case {
    const char* name;
    unsigned long id;
    Geometry geo;
    long position;  // -1: absent
    std::vector<std::pair<std::size_t, unsigned short>> marks;
};

class Qmp21Marks : public ::testing::TestWithParam<Mark21Case> {};

TEST_P(Qmp21Marks, SixtyFourEntries)
{
    const Mark21Case& mc = GetParam();
    Settings s = Qmp21Settings({{0, 9, 5}}, 1);
    if (mc.position >= 0) s.push_back({"BB Mark position", static_cast<unsigned long>(mc.position)});
    SchemeHarness h(PartCase(mc.name, mc.id, mc.geo, 0, s));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Entries(h.Scheme()->GetSpecialBBmark(), 64), MarkArray(64, mc.marks, 63));
    schemetest::ExpectClean(h);
}

// 16 bits, 256-word pages.
Geometry Bus16Small() { return {64, 32, 256, 8, 16, 8}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, Qmp21Marks,
    ::testing::Values(Mark21Case{"small_page_default", kQmp21, Geometry::SmallPage512(64), -1, {{5, 3}}},
                      Mark21Case{"small_page_position0", kQmp21, Geometry::SmallPage512(64), 0, {{0, 3}, {5, 3}}},
                      Mark21Case{"this_part_position7", kQmp21, Geometry::ThisPart(64), 7, {{0, 3}, {7, 3}}},
                      Mark21Case{"bus16_position10_halved", kQmp21, Geometry::Bus16(64), 10, {{0, 1}, {5, 1}}},
                      Mark21Case{"bus16_small_default", kQmp21, Bus16Small(), -1, {{0, 1}}},
                      Mark21Case{"zelcoria_bus16_position10", kZelcoria, Geometry::Bus16(64), 10, {{0, 1}, {10, 1}}},
                      Mark21Case{"zelcoria_this_part", kZelcoria, Geometry::ThisPart(64), 2, {{0, 3}, {2, 3}}}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Zelcoria V780 ----

TEST(Zelcoria, PartitionZeroIsOneToOneAndABadBlockThereHasNone)
{
    const Geometry g = Geometry::ThisPart(110, 4);
    SchemeHarness h(PartCase("zr-one-to-one", kZelcoria, g, 100, Qmp21Settings({{0, 99, 100}}, 1),
        {{{40}, {}, {}, {}}}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_TRUE(h.Scheme()->BBMDisturbBlankCheck());
    EXPECT_EQ(h.Translate(40), (std::array<unsigned long, 4>{kUnused, 40, 40, 40}));
    for (std::uint32_t k : {0u, 39u, 41u, 99u}) EXPECT_EQ(h.Translate(k), (std::array<unsigned long, 4>{k, k, k, k}));
    // Lane 0 gets no data for logical 40; the others do.
    EXPECT_EQ(h.ProgrammedAt(0, 40), -1);
    EXPECT_EQ(h.ProgrammedAt(1, 40), 40);
    EXPECT_EQ(h.ProgrammedAt(0, 41), 41);
    schemetest::ExpectClean(h);
}

TEST(Zelcoria, OffsetPartitionZeroAndSkippedLaterPartitions)
{
    const Geometry g = Geometry::ThisPart(64, 4);
    const std::vector<Part> parts = {{0, 9, 9}, {10, 19, 8}};
    SchemeHarness h(PartCase("zr-offset", kZelcoria, g, 0, Qmp21Settings(parts, 2, BlockWords(g, 1)),
        {{{5, 12}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(0)[0], kUnused);
    EXPECT_EQ(h.Translate(1)[0], 0u);
    EXPECT_EQ(h.Translate(6)[0], kUnused);  // block 5, bad on lane 0
    EXPECT_EQ(h.Translate(6)[1], 5u);
    EXPECT_EQ(h.Translate(11)[0], 10u);
    EXPECT_EQ(h.Translate(13)[0], 13u);  // block 12 skipped
    EXPECT_EQ(h.Translate(10)[0], 9u);   // partition 0's last data block
    schemetest::ExpectClean(h);
}

TEST(Zelcoria, BlockSevenBadIsReportedOncePerLaterPartition)
{
    const std::vector<Part> parts = {{0, 9, 8}, {10, 19, 8}, {20, 29, 8}};
    SchemeHarness h(PartCase("zr-block7", kZelcoria, Geometry::ThisPart(64), 0, Qmp21Settings(parts, 3),
        {{{}, {}, {7}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(CountLines(h.Host().JobLog(), "Block#7 is bad on DUT2 \n"), 2u);
    ASSERT_EQ(h.Host().FailReports().size(), 2u);
    for (const auto& f : h.Host().FailReports()) {
        EXPECT_EQ(f.mask, 0x4u);
        EXPECT_EQ(f.op, 6);
        EXPECT_EQ(f.value, 1u);
    }
    EXPECT_EQ(h.Host().LanesInJob(), 0xBu);
    schemetest::ExpectClean(h);
}

TEST(Zelcoria, ShortageNamesThePartitionFromZero)
{
    const std::vector<Part> parts = {{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 9}};
    SchemeHarness h(PartCase("zr-short3", kZelcoria, Geometry::ThisPart(64), 0, Qmp21Settings(parts, 4),
        {{{31, 33}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x1, "Not enough blocks in partition 3 on DUT4 \n");
    schemetest::ExpectClean(h);
}

}  // namespace

namespace {

using namespace parttest;

// v2.1 and Zelcoria over random tables, data offsets and bad-block lists
// with fixed seeds: a whole job through the harness, its invariants, and
// each data block on the block an independent count gives (partition 0
// of Zelcoria one to one, a bad block there left unprogrammed).
class Qmp21Invariants : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(Qmp21Invariants, RandomTablesOffsetsAndBadBlocks)
{
    const skiptest::SeededCase& sc = GetParam();
    const bool zr = sc.id == kZelcoria;
    std::mt19937 rng(sc.seed);
    const Geometry& g = sc.geo;
    const std::uint32_t off = rng() % 3;
    const std::vector<Part> parts = RandomTable(rng, g.dev_blocks - off, 5);
    BadLists bad;
    for (int lane = 0; lane < 4; ++lane)
        bad[lane] = skiptest::RandomBlocks(rng, 1, g.dev_blocks, rng() % (g.blk_bad_max + 1));
    SchemeCase c = PartCase(sc.Name(), sc.id, g, g.dev_blocks,
                            Qmp21Settings(parts, parts.size() + rng() % 3, BlockWords(g, off)), bad);
    SchemeHarness h(c);
    h.Run();
    unsigned left = skiptest::LanesLeftByBaseCheck(c);
    for (int lane = 0; lane < 4; ++lane) {
        const std::vector<Part> skipped(parts.begin() + (zr ? 1 : 0), parts.end());
        const bool bad7 = zr && parts.size() > 1 && skiptest::Contains(bad[lane], 7);
        if ((left >> lane & 1) && (LaneShort(bad[lane], skipped) || bad7)) left &= ~(1u << lane);
    }
    EXPECT_EQ(h.Host().LanesInJob(), left) << c.name;
    for (int lane = 0; lane < 4; ++lane) {
        const bool inJob = (left >> lane) & 1;
        std::vector<bool> data(g.dev_blocks, false);
        for (std::size_t n = 0; n < parts.size(); ++n) {
            const Part& p = parts[n];
            for (std::uint32_t j = 0; j < p.length; ++j) {
                const std::uint32_t k = p.start + off + j;
                data[k] = true;
                std::int64_t want = skiptest::NthGoodFrom(bad[lane], p.start, j);
                if (zr && n == 0) want = skiptest::Contains(bad[lane], p.start + j) ? -1 : std::int64_t{p.start} + j;
                if (!inJob) want = -1;
                ASSERT_EQ(h.ProgrammedAt(lane, k), want) << c.name << " lane " << lane << " logical " << k;
                if (want < 0) continue;
                const auto& blk = h.Device(lane).blocks.at(static_cast<std::uint32_t>(want));
                ASSERT_EQ(blk.pages.at(g.pages_per_blk - 1), h.ImagePage(k, g.pages_per_blk - 1))
                    << c.name << " lane " << lane << " logical " << k;
            }
        }
        for (std::uint32_t k = 0; k < g.dev_blocks; ++k) {
            if (!data[k]) {
                ASSERT_EQ(h.ProgrammedAt(lane, k), -1) << c.name << " lane " << lane << " logical " << k;
            }
        }
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, Qmp21Invariants,
    ::testing::ValuesIn([] {
        const std::initializer_list<skiptest::SchemeLabel> schemes = {{kQmp21, "v21"}, {kZelcoria, "zelcoria"}};
        std::vector<skiptest::SeededCase> v = skiptest::SeededCases({Geometry::ThisPart(40, 6)}, schemes, 300, 2);
        for (auto& sc : skiptest::SeededCases({Geometry::LargePage2k(96, 10), Geometry::SmallPage512(128, 12),
                                               Geometry::Bus16(96, 10)},
                                              schemes, 400, 2))
            v.push_back(sc);
        return v;
    }()),
    skiptest::SeededCaseName);

}  // namespace
