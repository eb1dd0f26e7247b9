// "Qualcomm Multiple Partition style" through the scheme harness: the
// step-down selection with its sixteen commits, the per-partition skip
// maps, the shortage report, the mark array, and the table checks that
// come before any selection change.
#include <gtest/gtest.h>

#include "BBMgr_QualcommMPF.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

Geometry Full() { return Geometry::ThisPart(2048); }

TEST(Qmp, OnePartitionSwitchesOutEverythingAfterItsData)
{
    SchemeHarness h(PartCase("qmp-0-99", kQmp, Full(), 100, QmpSettings({{0, 99, 90}})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Host().Commits(), 16u);
    EXPECT_EQ(Unselected(h.Host(), 2048), Blocks(90, 2047));
    // Erase (map 0) is left alone.
    for (std::uint32_t b : {0u, 95u, 2047u}) EXPECT_TRUE(h.Host().IsSelected(0, b)) << b;
    EXPECT_FALSE(h.Detect());
    for (std::uint32_t k : {0u, 50u, 99u}) EXPECT_EQ(h.Translate(k)[0], k);
    for (std::uint32_t k : {100u, 2047u})
        EXPECT_EQ(h.Translate(k), (std::array<unsigned long, 4>{kUnused, kUnused, kUnused, kUnused}));
    schemetest::ExpectClean(h);
}

TEST(Qmp, StepDownSwitchesGapsAndTailPartitionByPartition)
{
    SchemeHarness h(PartCase("qmp-gaps", kQmp, Full(), 0, QmpSettings({{10, 19, 5}, {30, 49, 20}, {60, 69, 1}})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Host().Commits(), 16u);
    // Step 3 (partition 4, unused after a used one) takes the tail first,
    // then each used partition the gap before it, highest block first.
    std::vector<std::string> want = OutDownFrom(2047, 61);
    for (auto& s : OutDownFrom(59, 50)) want.push_back(s);
    for (auto& s : OutDownFrom(29, 15)) want.push_back(s);
    for (auto& s : OutDownFrom(9, 0)) want.push_back(s);
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    schemetest::ExpectClean(h);
}

TEST(Qmp, NoPartitionUsedSwitchesOutEveryBlock)
{
    SchemeHarness h(PartCase("qmp-none", kQmp, Geometry::ThisPart(64), 0, QmpSettings({})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Host().Commits(), 16u);
    EXPECT_EQ(Unselected(h.Host(), 64), Blocks(0, 63));
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(0)[0], kUnused);
    schemetest::ExpectClean(h);
}

TEST(Qmp, BadBlocksAreSkippedInsideThePartition)
{
    SchemeHarness h(PartCase("qmp-100-199", kQmp, Full(), 0, QmpSettings({{100, 199, 95}}),
                             {{{100, 101, 150, 20, 250}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const std::pair<std::uint32_t, unsigned long> want[] = {{100, 102}, {101, 103}, {147, 149}, {148, 151}, {199, 202}};
    for (auto [k, p] : want) EXPECT_EQ(h.Translate(k)[0], p) << k;
    EXPECT_EQ(h.Translate(100)[1], 100u);
    // 20 and 250 lie outside the partition and count nowhere.
    auto& s = static_cast<BBMgr_QualcommMPF&>(*h.Scheme());
    EXPECT_EQ(s.Core().BadBlocks(0, 0), 3u);
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

struct ShortCase {
    const char* name;
    int lane;
    std::size_t partition;  // index into the table below
    const char* line;
    unsigned mask;
};

class QmpShortage : public ::testing::TestWithParam<ShortCase> {};

TEST_P(QmpShortage, LineAndFailureForTheLane)
{
    const ShortCase& sc = GetParam();
    const std::vector<Part> parts = {{100, 199, 95}, {300, 309, 8}};
    BadLists bad;
    // One bad block more than the partition's reserve.
    const Part& p = parts[sc.partition];
    for (std::uint32_t i = 0; i <= p.end - p.start + 1 - p.length; ++i) bad[sc.lane].push_back(p.start + 2 * i);
    SchemeHarness h(PartCase(sc.name, kQmp, Full(), 0, QmpSettings(parts), bad));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, sc.mask, sc.line);
    const auto& f = h.Host().FailReports()[0];
    EXPECT_EQ(f.op, 6);
    EXPECT_EQ(f.address, 0u);
    EXPECT_EQ(f.value, 1u);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QmpShortage,
    ::testing::Values(ShortCase{"lane0_partition1", 0, 0, "Not enough blocks in partition 0 on SKT 4 \n", 0x1},
                      ShortCase{"lane3_partition2", 3, 1, "Not enough blocks in partition 1 on SKT 1 \n", 0x8}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Qmp, ShortageLeavingNoSocketAnswersTrue)
{
    BadLists bad = {{{10, 11}, {}, {}, {}}};
    SchemeHarness h(PartCase("qmp-last-lane", kQmp, Geometry::ThisPart(64), 0, QmpSettings({{10, 19, 9}}), bad, 0x1));
    h.Construct();
    h.Initialize();
    // The harness also checks the answer against the lanes left.
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

TEST(Qmp, EndOnTheLastBlockIsAccepted)
{
    SchemeHarness h(PartCase("qmp-end", kQmp, Full(), 0, QmpSettings({{2000, 2047, 40}})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 2048), Join({Blocks(0, 1999), Blocks(2040, 2047)}));
    schemetest::ExpectClean(h);
}

class QmpError : public ::testing::TestWithParam<InitErrorCase> {};

TEST_P(QmpError, RaisedBeforeAnySelectionChange) { ExpectInitError(GetParam(), "bbm\\BBMgr_QualcommMPF"); }

Settings With(Settings s, const std::string& name, unsigned long value)
{
    for (auto& [n, v] : s)
        if (n == name) v = value;
    return s;
}

Settings Without(Settings s, const std::string& name)
{
    s.erase(std::remove_if(s.begin(), s.end(), [&](const auto& e) { return e.first == name; }), s.end());
    return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, QmpError,
                         ::testing::Values(InitErrorCase{"end_past_device", kQmp, QmpSettings({{0, 2048, 10}}),
                                                         "Partition End Address exceeds device size."},
                                           InitErrorCase{"used_end_unset", kQmp, QmpSettings({{0, 0xFFFFFFFF, 10}}),
                                                         "Partition End Address exceeds device size."},
                                           InitErrorCase{"start_after_end", kQmp, QmpSettings({{0, 9, 5}, {30, 20, 1}}),
                                                         "QMP Partition 2 Start lies after its End."},
                                           InitErrorCase{"length_past_size", kQmp, QmpSettings({{0, 9, 11}}),
                                                         "QMP Partition 1 Length exceeds the partition."},
                                           InitErrorCase{"overlap", kQmp, QmpSettings({{0, 9, 5}, {9, 20, 5}}),
                                                         "QMP Partition 2 overlaps QMP Partition 1."},
                                           InitErrorCase{"descending", kQmp, QmpSettings({{50, 59, 5}, {10, 19, 5}}),
                                                         "QMP Partition 2 lies before QMP Partition 1."},
                                           InitErrorCase{
                                               "used_after_unused", kQmp,
                                               With(With(QmpSettings({{0, 9, 5}}), "QMP Partition 3 Start", 20),
                                                    "QMP Partition 3 End", 29),
                                               "QMP Partition 3 is used after an unused partition."},
                                           InitErrorCase{"marker_offset_on_end_code", kQmp,
                                                         [] {
                                                             Settings s = QmpSettings({{0, 9, 5}});
                                                             s.push_back({"Special BB Mark Valid", 1});
                                                             s.push_back({"Bad Block Marker Offset", 223});
                                                             return s;
                                                         }(),
                                                         "Unexpected setting for Bad Block Marker Offset"},
                                           InitErrorCase{"missing_setting", kQmp,
                                                         Without(QmpSettings({{0, 9, 5}}), "QMP Partition 16 Length"),
                                                         "Missing parameter: QMP Partition 16 Length"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Qmp, MapAllocationFailureRaisesTheMemoryError)
{
    SchemeHarness h(PartCase("qmp-nomem", kQmp, Geometry::ThisPart(64), 0, QmpSettings({{0, 9, 5}})));
    // The base's lists come from the module heap; the host's first two
    // buffers are maps, the second is refused.
    h.Host().FailAllocFrom(2);
    const sim::HostError e = InitializeError(h);
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "No enough memory allocated");
    schemetest::ExpectClean(h);
}

TEST(Qmp, SpareAreaTooShortForTheFixedMarks)
{
    // 512-byte pages carry a second mark in spare byte 5; four spare bytes
    // cannot hold it and the end code.
    SchemeHarness h(PartCase("qmp-short-spare", kQmp, {64, 32, 512, 4, 8, 8}, 0, QmpSettings({{0, 9, 5}})));
    const sim::HostError e = InitializeError(h);
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "Not defined spare area.");
    schemetest::ExpectClean(h);
}

// ---- the mark array: one code per spare byte ----

struct MarkCase {
    const char* name;
    Geometry geo;
    unsigned long valid, offset, masks;
    std::vector<std::pair<std::size_t, unsigned short>> marks;  // the non-zero entries but the end code
    std::size_t entries;
};

class QmpMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(QmpMarks, EntryByEntry)
{
    const MarkCase& mc = GetParam();
    Settings s = QmpSettings({{0, 9, 5}});
    s.push_back({"Special BB Mark Valid", mc.valid});
    s.push_back({"Bad Block Marker Offset", mc.offset});
    s.push_back({"Bad Block Mark Masks", mc.masks});
    SchemeHarness h(PartCase(mc.name, kQmp, mc.geo, 0, s));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Scheme()->HasSpecialBBmark());
    const unsigned short* a = h.Scheme()->GetSpecialBBmark();
    ASSERT_NE(a, nullptr);
    std::vector<unsigned short> want(mc.entries, 0);
    for (auto [i, code] : mc.marks) want[i] = code;
    want[mc.entries - 1] = 15;
    EXPECT_EQ(std::vector<unsigned short>(a, a + mc.entries), want);
    // A second Initialize keeps the array.
    h.Scheme()->Initialize();
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), a);
    schemetest::ExpectClean(h);
}

// 16 bits, 256-word pages (512-byte main area), 8-word spare.
Geometry Bus16Small() { return {64, 32, 256, 8, 16, 8}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, QmpMarks,
    ::testing::Values(MarkCase{"this_part", Geometry::ThisPart(64), 0, 0, 0, {{0, 3}}, 224},
                      MarkCase{"this_part_offset1", Geometry::ThisPart(64), 1, 1, 0, {{0, 3}, {1, 3}}, 224},
                      MarkCase{"offset_ignored_unless_valid", Geometry::ThisPart(64), 0, 7, 0, {{0, 3}}, 224},
                      MarkCase{"small_page", Geometry::SmallPage512(64), 0, 0, 0, {{0, 3}, {5, 3}}, 16},
                      MarkCase{"bus16_masks2", Bus16Small(), 1, 2, 2, {{0, 5}, {2, 5}, {5, 5}}, 16},
                      MarkCase{"bus16_masks1", Bus16Small(), 1, 2, 1, {{0, 3}, {2, 3}, {5, 3}}, 16},
                      MarkCase{"bus16_plain", Bus16Small(), 1, 3, 0, {{0, 1}, {3, 1}, {5, 1}}, 16},
                      MarkCase{"bus16_large", Geometry::Bus16(64), 0, 0, 0, {{0, 1}}, 64}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
