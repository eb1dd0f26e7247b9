// "BBM ICERA" and "BBM ICERA 4bit ECC" on the harness: the areas, the
// selection and the mapping; the header and bitmap pages byte for byte on
// 8- and 16-bit buses with their chunk codes on 2 KB and 4320-byte pages;
// the "too many bad blocks" lines; the refused settings; the read-back of
// the bitmaps through the engine's table pass; the invariants over random
// bad-block lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "BootTestUtil.h"
#include "IceraBootBase.h"
#include "IceraReference.h"

namespace {

using namespace iceratest;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using skiptest::LogHas;
using Settings = std::vector<std::pair<std::string, unsigned long>>;

const char* UnitOf(unsigned long id) { return id == kIcera ? "bbm\\BBMgr_ICERA" : "bbm\\BBMgr_ICERA_4bitECC"; }

SchemeCase Case(std::string name, unsigned long id, Geometry g, std::uint32_t image, BadLists bad = {},
                Settings settings = {})
{
    SchemeCase c = skiptest::MakeCase(std::move(name), id, g, image, std::move(bad));
    c.settings = std::move(settings);
    return c;
}

std::size_t LogCount(const SchemeHarness& h, const std::string& line)
{
    const auto& log = const_cast<SchemeHarness&>(h).Host().JobLog();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}

// ---- areas, selection, mapping ----

class IceraScheme : public ::testing::TestWithParam<unsigned long> {};

std::string SchemeName(const ::testing::TestParamInfo<unsigned long>& i)
{
    return i.param == kIcera ? "icera" : "icera_4bit";
}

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

// ---- pages byte for byte ----

struct Shape {
    const char* name;
    Geometry geo;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

const Shape kShapes[] = {
    {"this_part", Geometry::ThisPart(32, 4)},
    {"large2k", Geometry::LargePage2k(32, 4)},
    {"bus16", Geometry::Bus16(32, 4)},
};

using SchemeShape = std::tuple<unsigned long, Shape>;

std::string SchemeShapeName(const ::testing::TestParamInfo<SchemeShape>& i)
{
    return std::string(std::get<0>(i.param) == kIcera ? "icera_" : "icera_4bit_") + std::get<1>(i.param).name;
}

class IceraPages : public ::testing::TestWithParam<SchemeShape> {};

// The page as the lane's device must hold it: the little-endian image
// coded, then in device order.
Bytes Finished(Bytes le, const Geometry& g, unsigned long id)
{
    CodeChunks(le, g.page_words * g.WordBytes(), id == kIcera4);
    return DeviceOrder(std::move(le), g.word_bits == 16);
}

// A bitmap page listing `bad`, in the device's order.
Bytes BitmapPage(const Geometry& g, unsigned long id, const std::vector<std::uint32_t>& bad)
{
    const std::uint32_t main = g.page_words * g.WordBytes();
    Bytes le(g.PageBytes(), 0xFF);
    std::fill(le.begin(), le.begin() + main, 0x00);
    for (std::uint32_t b : bad) le[b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
    return Finished(std::move(le), g, id);
}

const BadLists kPageBad{{{6, 7}, {5}, {17, 30}, {}}};

TEST_P(IceraPages, HeaderPagesOfEveryCopy)
{
    const auto& [id, shape] = GetParam();
    const Geometry& g = shape.geo;
    SchemeHarness h(Case(shape.name, id, g, 32, kPageBad));
    h.Run();
    // Boot copy starts (logical 4 to 7 from block 4) and the last boot
    // block, per lane.
    const std::uint32_t starts[4][4] = {{4, 5, 8, 9}, {4, 6, 7, 8}, {4, 5, 6, 7}, {4, 5, 6, 7}};
    const std::uint32_t lastBoot[4] = {9, 8, 7, 7};
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t a = 0; a < 4; ++a) {
            Bytes le = h.ImagePage(a, 0);
            PutLe(&le[16], 32, 4);
            PutLe(&le[20], a, 4);
            for (int k = 0; k < 4; ++k) PutLe(&le[24 + 4 * k], starts[lane][k], 4);
            if (id == kIcera4) PutLe(&le[56], lastBoot[lane], 4);
            PutLe(&le[0], ReferenceChecksum(&le[4], 56), 4);
            EXPECT_EQ(h.DevicePage(lane, a, 0), Finished(le, g, id)) << "lane " << lane << " copy " << a;
            // The image's other pages as they stand.
            EXPECT_EQ(h.DevicePage(lane, a, 2), h.ImagePage(a, 2));
        }
    schemetest::ExpectClean(h);
}

TEST_P(IceraPages, BitmapPagesOfEveryCopy)
{
    const auto& [id, shape] = GetParam();
    const Geometry& g = shape.geo;
    SchemeHarness h(Case(shape.name, id, g, 32, kPageBad));
    h.Run();
    const std::uint32_t main = g.page_words * g.WordBytes();
    for (int lane = 0; lane < 4; ++lane) {
        const Bytes want = BitmapPage(g, id, kPageBad[lane]);
        for (std::uint32_t a = 0; a < 4; ++a)
            EXPECT_EQ(h.DevicePage(lane, a, 1), want) << "lane " << lane << " copy " << a;
    }
    // Worked bytes on the 8-bit buses: lane 0's 6 and 7 in byte 0, lane 2's
    // 17 and 30 in bytes 2 and 3.
    if (g.word_bits == 8) {
        EXPECT_EQ(h.DevicePage(0, 0, 1)[0], 0xC0);
        EXPECT_EQ(h.DevicePage(2, 0, 1)[2], 0x02);
        EXPECT_EQ(h.DevicePage(2, 0, 1)[3], 0x40);
        EXPECT_EQ(h.DevicePage(3, 0, 1)[main + 7], 0xFF);
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Shapes, IceraPages,
                         ::testing::Combine(::testing::Values(kIcera, kIcera4), ::testing::ValuesIn(kShapes)),
                         SchemeShapeName);

TEST_P(IceraPages, EachChunkCodeChecksItsChunkOnTheDevice)
{
    // Every chunk j of both pages, taken from the device (little-endian
    // again), matches the code stored at spare bytes 8 + 16j: over 528
    // bytes with the code's own bytes zero, or over 528 bytes (520 for the
    // last chunk, which ends where its parity starts) for the parity.
    const auto& [id, shape] = GetParam();
    const Geometry& g = shape.geo;
    SchemeHarness h(Case(shape.name, id, g, 32, kPageBad));
    h.Run();
    const std::uint32_t main = g.page_words * g.WordBytes(), n = g.PageBytes() / 528;
    ASSERT_EQ(n, g.PageBytes() == 4320 ? 8u : 4u);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t page : {0u, 1u}) {
            Bytes le = DeviceOrder(h.DevicePage(lane, 3, page), g.word_bits == 16);
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint32_t at = main + 8 + 16 * j;
                if (id == kIcera) {
                    // The code's bytes lie in the last chunk.
                    Bytes zeroed = le;
                    zeroed[at] = zeroed[at + 1] = 0;
                    const std::uint16_t stored = static_cast<std::uint16_t>(le[at] | le[at + 1] << 8);
                    EXPECT_EQ(stored, ReferenceChunkCode(zeroed.data() + 528 * j, 528)) << lane << " " << page << " " << j;
                } else {
                    const std::uint32_t len = j + 1 == n ? 520 : 528;
                    if (j + 1 == n) {
                        EXPECT_EQ(528 * j + len, at);
                    }
                    std::uint64_t stored = 0;
                    for (int k = 0; k < 8; ++k) stored |= std::uint64_t{le[at + k]} << (8 * k);
                    EXPECT_EQ(stored, SerialRegister(le.data() + 528 * j, len)) << lane << " " << page << " " << j;
                }
            }
        }
    schemetest::ExpectClean(h);
}

// ---- reading the bitmaps back ----

Settings Detection(unsigned long v, Settings more = {})
{
    more.push_back({"bad block detection", v});
    return more;
}

TEST_P(IceraPages, SecondDetectionTakesTheBitmaps)
{
    const auto& [id, shape] = GetParam();
    SchemeHarness h(Case(shape.name, id, shape.geo, 32, kPageBad, Detection(2)));
    h.Run();
    ASSERT_EQ(h.MarkStyle(), BadBlockMgr::BBMARK_TABLE);
    // Only the power-up on erased devices fell back to the mark scan; the
    // power-down rescan read the bitmaps just written.
    EXPECT_EQ(LogCount(h, "Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(LogCount(h, "Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
    for (std::uint32_t b = 0; b < 32; ++b) {
        unsigned want = 0;
        for (int lane = 0; lane < 4; ++lane)
            if (skiptest::Contains(kPageBad[lane], b)) want |= 1u << lane;
        EXPECT_EQ(h.PowerUpTable()[b], want) << "block " << b;
    }
    schemetest::ExpectClean(h);
}

TEST_P(IceraPages, TableTakenFromTheBitmapsAlone)
{
    // No factory marks: the bad blocks are the ones the bitmaps list.
    const auto& [id, shape] = GetParam();
    const Geometry& g = shape.geo;
    SchemeHarness h(Case(shape.name, id, g, 8, {}, Detection(1)));
    h.Construct();
    h.Initialize();
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t a = 0; a < 4; ++a)
            h.SetDevicePage(lane, a, 1, BitmapPage(g, id, {static_cast<std::uint32_t>(10 + lane), 31}));
    EXPECT_FALSE(h.Detect());
    for (std::uint32_t b = 0; b < 32; ++b) {
        const unsigned want = b == 31 ? 0xF : b >= 10 && b < 14 ? 1u << (b - 10) : 0;
        EXPECT_EQ(h.PowerUpTable()[b], want) << "block " << b;
    }
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

struct NoTable {
    const char* name;
    unsigned long detection;
    // Bitmap pages written before detection: none (erased devices), or all
    // but one with a bit flipped in its third chunk.
    bool written;
};

void PrintTo(const NoTable& c, std::ostream* os) { *os << c.name; }

class IceraNoTable : public ::testing::TestWithParam<std::tuple<unsigned long, NoTable>> {};

TEST_P(IceraNoTable, MarksScannedOrStyleFailed)
{
    const auto& [id, nt] = GetParam();
    const Geometry g = Geometry::ThisPart(32, 4);
    SchemeHarness h(Case(nt.name, id, g, 8, {{{}, {9}, {}, {}}}, Detection(nt.detection)));
    h.Construct();
    h.Initialize();
    if (nt.written)
        for (int lane = 0; lane < 4; ++lane)
            for (std::uint32_t a = 0; a < 4; ++a) {
                Bytes page = BitmapPage(g, id, {20});
                if (lane == 2 && a == 3) page[2 * 528 + 100] ^= 0x10;
                h.SetDevicePage(lane, a, 1, page);
            }
    const auto& log = h.Host().JobLog();
    if (nt.detection == 1) {
        skiptest::HostErrorOf([&] { h.Detect(); });
        EXPECT_TRUE(LogHas(log, "BB mark style As error met\n"));
        ASSERT_FALSE(h.Host().FailReports().empty());
        EXPECT_EQ(h.Host().FailReports().back().op, 7);
    } else {
        EXPECT_FALSE(h.Detect());
        EXPECT_TRUE(LogHas(log, "Use BBMARK_DEFAULT BB mark style As error met\n"));
        // The factory marks: block 9 on lane 1; the bitmaps' 20 not taken.
        for (std::uint32_t b = 0; b < 32; ++b) EXPECT_EQ(h.PowerUpTable()[b], b == 9 ? 2 : 0) << b;
    }
    EXPECT_EQ(LogCount(h, "BB_TableAnalyzeResult ECC mismatch!\n"), 1u);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, IceraNoTable,
                         ::testing::Combine(::testing::Values(kIcera, kIcera4),
                                            ::testing::Values(NoTable{"erased", 2, false},
                                                              NoTable{"erased_style_fails", 1, false},
                                                              NoTable{"corrupted_chunk", 2, true})),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param) == kIcera ? "icera_" : "icera_4bit_") +
                                    std::get<1>(i.param).name;
                         });

TEST_P(IceraScheme, BitmapBitsPastTheLastBlockAreIgnored)
{
    // 61 blocks: byte 7 of the bitmap holds blocks 56 to 63, of which only
    // 56 to 60 exist; the table has 61 entries.
    const Geometry g = Geometry::ThisPart(61, 4);
    SchemeHarness h(Case("61_blocks", GetParam(), g, 8, {}, Detection(1)));
    h.Construct();
    h.Initialize();
    const std::vector<std::uint32_t> all = {56, 57, 58, 59, 60, 61, 62, 63};
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t a = 0; a < 4; ++a) h.SetDevicePage(lane, a, 1, BitmapPage(g, GetParam(), lane == 0 ? all : std::vector<std::uint32_t>{}));
    EXPECT_FALSE(h.Detect());
    ASSERT_EQ(h.PowerUpTable().size(), 61u);
    for (std::uint32_t b = 0; b < 61; ++b) EXPECT_EQ(h.PowerUpTable()[b], b >= 56 ? 1 : 0) << b;
    schemetest::ExpectClean(h);
}

// ---- invariants over random bad-block lists ----

class IceraRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(IceraRandom, InvariantsAndTheSkipLayouts)
{
    const skiptest::SeededCase& sc = GetParam();
    std::mt19937 rng(sc.seed);
    const Geometry& g = sc.geo;
    BadLists bad;
    for (int lane = 0; lane < 4; ++lane) {
        // One lane with exactly the maximum; header blocks bad now and then.
        const std::uint32_t n = lane == static_cast<int>(sc.seed % 4) ? g.blk_bad_max : rng() % (g.blk_bad_max + 1);
        bad[lane] = schemetest::RandomBlocks(rng, rng() % 3 == 0 ? 1 : 4, g.dev_blocks, n);
    }
    const bool partitions = sc.seed % 2;
    Settings s = Detection(sc.seed % 3 == 0 ? 0 : 2);
    if (partitions) {
        s.push_back({"ICERA: Filesystem 1st Partition Blocks", 8});
        s.push_back({"ICERA: Filesystem 2nd Partition Start Block", 28});
        s.push_back({"ICERA: Max BB in Header Area", 1});
    }
    SchemeHarness h(Case(sc.Name(), sc.id, g, g.dev_blocks, bad, s));
    h.Run();
    const std::uint32_t x = g.dev_blocks - g.blk_bad_max;
    for (int lane = 0; lane < 4; ++lane) {
        if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
        for (std::uint32_t k = 4; k < 8; ++k)
            EXPECT_EQ(h.ProgrammedAt(lane, k), testsupport::NthGoodFrom(bad[lane], 4, k - 4)) << lane << " " << k;
        const std::uint32_t end = partitions ? 24 : x;
        for (std::uint32_t k = 16; k < end; ++k)
            EXPECT_EQ(h.ProgrammedAt(lane, k), testsupport::NthGoodFrom(bad[lane], 16, k - 16)) << lane << " " << k;
        for (std::uint32_t k = 8; k < 16; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << lane << " " << k;
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IceraRandom,
                         ::testing::ValuesIn(skiptest::SeededCases(
                             {Geometry::ThisPart(40, 4), Geometry::LargePage2k(40, 4), Geometry::Bus16(40, 4)},
                             {{kIcera, "icera"}, {kIcera4, "icera_4bit"}}, 350, 4)),
                         skiptest::SeededCaseName);

}  // namespace
