// "BBM ICERA" and "BBM ICERA 4bit ECC" on the harness: the areas, the
// selection and the mapping; the "too many bad blocks" lines and reports;
// the refused and accepted settings; failed allocations.
#include <gtest/gtest.h>

#include <ostream>

#include "BootTestUtil.h"
#include "IceraBootBase.h"
#include "IceraTestUtil.h"

namespace {

using namespace iceratest;
using skiptest::LogHas;

// ---- areas, selection, mapping ----

class IceraScheme : public ::testing::TestWithParam<unsigned long> {};

std::string SchemeName(const ::testing::TestParamInfo<unsigned long>& i) { return LabelOf(i.param); }

TEST_P(IceraScheme, DefaultAreasSelectionAndMapping)
{
    // 64 blocks, at most 4 bad: X = 60. Header 0-3, boot copies 4-7, spare
    // boot blocks 8-15 switched out, partition 1 from 16 to 59.
    SchemeHarness h(Case("defaults", GetParam(), Geometry::ThisPart(64, 4), 64, {{{}, {5}, {}, {20, 21}}}));
    h.Run();
    for (std::uint32_t b = 0; b < 60; ++b) EXPECT_EQ(h.Host().IsSelected(1, b), b < 8 || b >= 16) << "block " << b;
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 60u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 60u);
    EXPECT_FALSE(h.Scheme()->BBMDisturbBlankCheck());
    for (unsigned long b : {0ul, 3ul}) EXPECT_EQ(h.Translate(b), (std::array<unsigned long, 4>{b, b, b, b}));
    // Lane 1: bad 5 moves boot blocks 5 to 7 up by one.
    EXPECT_EQ(h.Translate(4)[1], 4u);
    EXPECT_EQ(h.Translate(5)[1], 6u);
    EXPECT_EQ(h.Translate(7)[1], 8u);
    EXPECT_EQ(h.Translate(5)[0], 5u);
    // Lane 3: the partition skips 20 and 21.
    EXPECT_EQ(h.Translate(19)[3], 19u);
    EXPECT_EQ(h.Translate(20)[3], 22u);
    EXPECT_EQ(h.Translate(59)[3], 61u);
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

TEST_P(IceraScheme, PartitionsWithTheirAllowancesAndGapsSwitchedOut)
{
    // X = 60: partition 1 16-25 (allowance 30 - 26 = 4), partition 2 from
    // 30 to the end (allowance = maximum bad blocks); 26-29 switched out.
    // A third start below the second's is not taken.
    const Settings s = {{"ICERA: Filesystem 1st Partition Blocks", 10},
                        {"ICERA: Filesystem 2nd Partition Start Block", 30},
                        {"ICERA: Filesystem 3rd Partition Start Block", 20}};
    SchemeHarness h(Case("partitions", GetParam(), Geometry::ThisPart(64, 4), 64, {{{}, {17}, {}, {31}}}, s));
    h.Run();
    for (std::uint32_t b = 16; b < 60; ++b) EXPECT_EQ(h.Host().IsSelected(1, b), b < 26 || b >= 30) << "block " << b;
    EXPECT_EQ(h.Translate(17)[1], 18u);
    EXPECT_EQ(h.Translate(25)[1], 26u);
    EXPECT_EQ(h.Translate(30)[1], 30u);   // its own start: the bad 17 is not counted
    EXPECT_EQ(h.Translate(30)[3], 30u);
    EXPECT_EQ(h.Translate(31)[3], 32u);
    auto* icera = dynamic_cast<IceraBootBase*>(h.Scheme());
    ASSERT_NE(icera, nullptr);
    EXPECT_EQ(icera->FindFSPartition(16), 0);
    EXPECT_EQ(icera->FindFSPartition(25), 0);
    EXPECT_EQ(icera->FindFSPartition(26), -1);
    EXPECT_EQ(icera->FindFSPartition(30), 1);
    EXPECT_EQ(icera->FindFSPartition(15), -1);
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

TEST_P(IceraScheme, TooManyBadBlocksLinesPerArea)
{
    // Maximum 10: X = 54. Partition 1 16-25 (allowance 4), partition 2 30-53
    // (allowance 10). Lane 0: a header block; lane 1: nine in the boot
    // area (8 spare); lane 2: five in partition 1 and its gap; lane 3 fits.
    const Settings s = {{"ICERA: Filesystem 1st Partition Blocks", 10},
                        {"ICERA: Filesystem 2nd Partition Start Block", 30}};
    SchemeHarness h(Case("too_many", GetParam(), Geometry::ThisPart(64, 10), 64,
                         {{{2}, {4, 5, 6, 7, 8, 9, 10, 11, 12}, {17, 18, 19, 26, 29}, {8, 9, 26, 27, 28, 29, 40}}}, s));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const auto& log = h.Host().JobLog();
    EXPECT_TRUE(LogHas(log, "There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed\n"));
    EXPECT_TRUE(LogHas(log, "There are too many bad blocks(9) within boot code copy area on DUT3, only #8 BB allowed\n"));
    EXPECT_TRUE(LogHas(log, "There are too many bad blocks(5) within FS partition(0) on DUT2, only #4 BB allowed\n"));
    const auto& reports = h.Host().FailReports();
    ASSERT_EQ(reports.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].op, 6);
        EXPECT_EQ(reports[i].mask, 1u << i);
        EXPECT_EQ(reports[i].address, 0u);
        EXPECT_EQ(reports[i].value, 1u);
    }
    EXPECT_EQ(h.Host().LanesInJob(), 0x8u);
    h.Erase();
    h.Program();
    schemetest::ExpectClean(h);
}

TEST_P(IceraScheme, LaneFailedByTheSharedCheckIsNotReportedAgain)
{
    // Lane 0 lists more than the maximum, one of them a header block: the
    // shared check fails it; the area check does not report it again.
    SchemeHarness h(Case("reported_once", GetParam(), Geometry::ThisPart(64, 4), 64,
                         {{{1, 20, 21, 22, 23}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x1, "To many bad blocks on Skt4, need:6 blocks");
    EXPECT_FALSE(LogHas(h.Host().JobLog(),
                        "There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed\n"));
    schemetest::ExpectClean(h);
}

TEST_P(IceraScheme, LastSocketFailingEndsDetection)
{
    SchemeCase c = Case("none_left", GetParam(), Geometry::ThisPart(64, 4), 64, {{{1}, {}, {}, {}}});
    c.lanes = 0x1;
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_TRUE(LogHas(h.Host().JobLog(),
                       "There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed\n"));
    schemetest::ExpectClean(h);
}

TEST_P(IceraScheme, BadHeaderBlockLeftUnprogrammedWhenAllowed)
{
    // Two bad header blocks tolerated: lane 0's bad block 1 gets nothing.
    SchemeHarness h(Case("header_bad", GetParam(), Geometry::ThisPart(64, 4), 64, {{{1}, {}, {}, {}}},
                         {{"ICERA: Max BB in Header Area", 2}}));
    h.Run();
    EXPECT_TRUE(h.Scheme()->BBMDisturbBlankCheck());
    EXPECT_TRUE(h.Host().FailReports().empty());
    const auto& b1 = h.Device(0).blocks;
    EXPECT_TRUE(b1.find(1) == b1.end() || b1.at(1).pages.empty());
    for (int lane = 1; lane < 4; ++lane) EXPECT_EQ(h.Device(lane).blocks.at(1).pages.size(), 64u) << lane;
    EXPECT_EQ(h.Device(0).blocks.at(2).pages.size(), 64u);
    schemetest::ExpectClean(h);
}

struct Refusal {
    const char* name;
    Geometry geo;
    Settings settings;
    int code;
    const char* text;
    std::uint32_t image = 8;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const Refusal kRefusals[] = {
    // No header copy would read no bitmap and pass an empty table on.
    {"no_header_copies", Geometry::ThisPart(64, 4), {{"ICERA: Header Copies", 0}}, 553,
     "Unexpected setting for ICERA: Header Copies"},
    {"header_bb_3_of_4", Geometry::ThisPart(64, 4), {{"ICERA: Max BB in Header Area", 3}}, 553,
     "Too many BB allowed in header area!"},
    {"one_header_copy", Geometry::ThisPart(64, 4), {{"ICERA: Header Copies", 1}}, 553,
     "Too many BB allowed in header area!"},
    {"fs_start_in_boot_area", Geometry::ThisPart(64, 4), {{"ICERA: Filesystem Start Block", 7}}, 553,
     "Filesystem start block error"},
    {"boot_copies_past_fs_start", Geometry::ThisPart(64, 4), {{"ICERA: Boot Code Blocks", 4}}, 553,
     "Filesystem start block error"},
    {"partitions_overlap", Geometry::ThisPart(64, 4), {{"ICERA: Filesystem 2nd Partition Start Block", 30}}, 553,
     "FS partition settings overlapped!", 64},
    {"reserve_is_the_device", Geometry::ThisPart(64, 64), {}, 553, "UBA start block is in RBA area."},
    // Three chunks of 528 bytes need 48 spare bytes.
    {"codes_past_the_spare", Geometry{64, 64, 2048, 32, 8, 4}, {}, 552, "Not defined spare area."},
    // The bitmap of 8192 blocks needs 1024 main bytes.
    {"bitmap_past_the_main_area", Geometry::SmallPage512(8192, 20), {}, 552, "Not defined spare area."},
};

class IceraRefused : public ::testing::TestWithParam<std::tuple<unsigned long, Refusal>> {};

TEST_P(IceraRefused, InitializeRaises)
{
    const auto& [id, r] = GetParam();
    SchemeHarness h(Case(r.name, id, r.geo, r.image, {}, r.settings));
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, r.code);
    EXPECT_EQ(e.text, r.text);
    EXPECT_EQ(e.file, UnitOf(id));
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, IceraRefused,
                         ::testing::Combine(::testing::Values(kIcera, kIcera4), ::testing::ValuesIn(kRefusals)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param) == kIcera ? "icera_" : "icera_4bit_") +
                                    std::get<1>(i.param).name;
                         });

TEST_P(IceraScheme, AcceptedEdgesOfTheSettings)
{
    // Two of four header blocks may be bad; the file system may start right
    // after the boot copies (no spare boot block).
    SchemeHarness h(Case("edges", GetParam(), Geometry::ThisPart(64, 4), 64, {},
                         {{"ICERA: Max BB in Header Area", 2}, {"ICERA: Filesystem Start Block", 8}}));
    h.Run();
    for (std::uint32_t b = 0; b < 60; ++b) EXPECT_TRUE(h.Host().IsSelected(1, b)) << b;
    schemetest::ExpectClean(h);
}

TEST_P(IceraScheme, BootCopyStartPastTheDeviceEndsTheProgramWith40)
{
    // Seven-block copies: the header names copy 3 at 4 + 21 = 25, past the
    // 24 blocks, whatever the copy count.
    SchemeHarness h(Case("past_device", GetParam(), Geometry::ThisPart(24, 4), 20, {},
                         {{"ICERA: Boot Code Blocks", 7}, {"ICERA: Boot Code Copies", 1}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    h.Erase();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Program(); });
    EXPECT_EQ(e.code, 40);
    EXPECT_EQ(e.file, UnitOf(GetParam()));
    schemetest::ExpectClean(h);
}

TEST_P(IceraScheme, EveryFailedAllocationEndsTheJobCleanly)
{
    const auto own = boottest::AllocationFailures(Case("alloc", GetParam(), Geometry::LargePage2k(64, 4), 64),
                                                  UnitOf(GetParam()));
    // Twelve page buffers, then the bad-block table.
    std::vector<std::string> want(12, "553: No enough memory allocated");
    want.push_back("32: assert failed: m_BadBlockInfo_p");
    EXPECT_EQ(own, want);
}

INSTANTIATE_TEST_SUITE_P(Schemes, IceraScheme, ::testing::Values(kIcera, kIcera4), SchemeName);

}  // namespace
