// "BroadCom XOR Remapping" and "MPF IECC" through the scheme harness: the
// window numbers worked out here from the XOR formula on this part and on
// a 128 MiB part, remapped and sorted bad blocks, the walk over them, the
// window checks; IECC's strict checks, selection, identity map, on-chip
// ECC answers, table pages, block range and job-log tables.
#include <gtest/gtest.h>

#include <random>

#include "BBMgr_MPF_IECC.h"
#include "BBMgr_RZ550_Broadcom.h"
#include "VariantTestUtil.h"

namespace {

using namespace parttest;

BBMgr_RZ550_Broadcom& Xor(SchemeHarness& h) { return static_cast<BBMgr_RZ550_Broadcom&>(*h.Scheme()); }

// This part: 256 KiB of main bytes a block, 512 MiB: no start offset, so
// the window number is the block number XOR (0x1FC00000 / 0x40000).
std::uint32_t ThisPartWindow(std::uint32_t b) { return b ^ 0x7F0u; }

TEST(Xor, ThisPartSwapsBlocksByXor)
{
    SchemeHarness h(PartCase("xor-this-part", kXor, Geometry::ThisPart(2048), 0, QmpSettings({{0, 99, 90}})));
    h.Construct();
    h.Initialize();
    const BBMgr_RZ550_Broadcom& s = Xor(h);
    EXPECT_EQ(s.StartOffset(), 0u);
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{0, 0x7F0}, {0x10, 0x7E0}, {0x7FF, 0x00F}};
    for (auto [b, r] : pairs) {
        EXPECT_EQ(s.Remapped(b), r) << b;
        EXPECT_EQ(s.Physical(r), b) << r;
    }
    EXPECT_FALSE(h.Scheme()->HasSpecialBBmark());
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
    schemetest::ExpectClean(h);
}

TEST(Xor, SmallDeviceStartsTheWindowAt0x18000000)
{
    // 2048 + 64 bytes, 64 pages, 1024 blocks: 128 MiB of main bytes.
    SchemeHarness h(PartCase("xor-128m", kXor, Geometry::LargePage2k(1024), 0, QmpSettings({{0, 99, 90}}),
        {{{0x3E5}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    const BBMgr_RZ550_Broadcom& s = Xor(h);
    EXPECT_EQ(s.StartOffset(), 0x18000000u);
    EXPECT_EQ(s.Remapped(0), (0x1FC00000u - 0x18000000u) / 0x20000u);
    EXPECT_EQ(s.Remapped(0), 0x3E0u);
    EXPECT_EQ(s.Physical(0x3E0), 0u);
    EXPECT_FALSE(h.Detect());
    // Window blocks k go to ((k * B + S) XOR X) / B: k XOR 0x3E0 here; the
    // bad block 0x3E5 is window number 5.
    for (std::uint32_t k : {0u, 4u, 50u, 89u})
        EXPECT_EQ(h.Translate(k)[1], k ^ 0x3E0u) << k;
    EXPECT_EQ(h.Translate(4)[0], 4u ^ 0x3E0u);
    EXPECT_EQ(h.Translate(5)[0], 6u ^ 0x3E0u);
    schemetest::ExpectClean(h);
}

TEST(Xor, BadBlocksAreRemappedAndSorted)
{
    SchemeHarness h(PartCase("xor-sorted", kXor, Geometry::ThisPart(2048), 0, QmpSettings({{0, 99, 90}}),
                             {{{}, {5, 0x7F5}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const BB_LIST_ENTRY* list = Xor(h).RemappedBadBlocks(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].bad_blk, 0x005u);
    EXPECT_EQ(list[1].bad_blk, 0x7F5u);
    schemetest::ExpectClean(h);
}

TEST(Xor, TheWalkSkipsWindowNumbers)
{
    // Window number 3 is device block 0x7F3.
    SchemeHarness h(PartCase("xor-walk", kXor, Geometry::ThisPart(2048), 0, QmpSettings({{0, 99, 90}}),
                             {{{0x7F3}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    for (std::uint32_t k : {0u, 1u, 2u}) EXPECT_EQ(h.Translate(k)[0], 0x7F0u + k);
    EXPECT_EQ(h.Translate(3)[0], 0x7F4u);
    EXPECT_EQ(h.Translate(3)[2], 0x7F3u);
    EXPECT_EQ(h.Translate(100)[0], kUnused);
    EXPECT_EQ(Xor(h).Core().BadBlocks(0, 0), 1u);
    schemetest::ExpectClean(h);
}

// A whole job on the part's 2048 blocks (the harness keeps only written
// pages): each partition's data block j on window number j-th good from
// Start, worked out here from the XOR formula.
TEST(Xor, WholeJobOnThisPart)
{
    const std::vector<Part> parts = {{0, 5, 4}, {8, 13, 5}};
    const BadLists bad = {{{0x7F1}, {ThisPartWindow(9), ThisPartWindow(0)}, {}, {0x7F9}}};
    SchemeHarness h(PartCase("xor-job", kXor, Geometry::ThisPart(2048, 6), 14, QmpSettings(parts), bad));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<std::uint32_t> windowBad;
        for (std::uint32_t b : bad[lane]) windowBad.push_back(ThisPartWindow(b));
        for (const Part& p : parts)
            for (std::uint32_t j = 0; j < p.length; ++j) {
                const std::uint32_t k = p.start + j;
                const std::uint32_t want = ThisPartWindow(skiptest::NthGoodFrom(windowBad, p.start, j));
                ASSERT_EQ(h.ProgrammedAt(lane, k), want) << "lane " << lane << " logical " << k;
            }
        for (std::uint32_t k : {4u, 5u, 6u, 7u, 13u}) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << lane << " " << k;
    }
    schemetest::ExpectClean(h);
}

// Random bad blocks anywhere on the part's 2048 blocks and random tables
// over the first window numbers, with fixed seeds: the whole job, its
// invariants, and each data block where the XOR formula puts it.
class XorInvariants : public ::testing::TestWithParam<unsigned> {};

TEST_P(XorInvariants, RandomBadBlocksOnThisPart)
{
    std::mt19937 rng(GetParam());
    const Geometry g = Geometry::ThisPart(2048, 8);
    const std::uint32_t window = 24;
    const std::vector<Part> parts = RandomTable(rng, window, 4);
    BadLists bad;
    for (int lane = 0; lane < 4; ++lane) bad[lane] = skiptest::RandomBlocks(rng, 1, g.dev_blocks, rng() % 9);
    // Some bad blocks inside the window the partitions live in.
    for (int lane = 0; lane < 4; ++lane)
        if (rng() % 2) bad[lane].push_back(ThisPartWindow(1 + rng() % (window - 1)));
    SchemeCase c = PartCase("xor-seed" + std::to_string(GetParam()), kXor, g, window, QmpSettings(parts), bad);
    SchemeHarness h(c);
    h.Run();
    std::array<std::vector<std::uint32_t>, 4> windowBad;
    unsigned left = skiptest::LanesLeftByBaseCheck(c);
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t b : bad[lane]) windowBad[lane].push_back(ThisPartWindow(b));
        if (LaneShort(windowBad[lane], parts)) left &= ~(1u << lane);
    }
    EXPECT_EQ(h.Host().LanesInJob(), left) << c.name;
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<bool> data(window, false);
        for (const Part& p : parts)
            for (std::uint32_t j = 0; j < p.length; ++j) {
                data[p.start + j] = true;
                const std::int64_t want = (left >> lane & 1)
                                              ? ThisPartWindow(skiptest::NthGoodFrom(windowBad[lane], p.start, j))
                                              : -1;
                ASSERT_EQ(h.ProgrammedAt(lane, p.start + j), want) << c.name << " lane " << lane;
            }
        for (std::uint32_t k = 0; k < window; ++k) {
            if (!data[k]) {
                EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << c.name << " lane " << lane << " logical " << k;
            }
        }
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, XorInvariants, ::testing::Values(500u, 501u, 502u, 503u, 504u, 505u));

class XorError : public ::testing::TestWithParam<std::pair<InitErrorCase, Geometry>> {};

TEST_P(XorError, RaisedBeforeAnySelectionChange)
{
    const auto& [ec, g] = GetParam();
    SchemeHarness h(PartCase(ec.name, ec.id, g, 0, ec.settings));
    const sim::HostError e = InitializeError(h);
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, ec.text);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XorError,
    ::testing::Values(
        // 1 GiB: the window covers the first 2048 blocks only.
        std::pair{InitErrorCase{"past_the_window", kXor, QmpSettings({{0, 9, 5}, {3000, 3009, 5}}),
                                "QMP Partition 2 lies outside the XOR window."},
                  Geometry::ThisPart(4096)},
        // 64 MiB: every window number lies past the device.
        std::pair{InitErrorCase{"device_below_the_window", kXor, QmpSettings({{0, 9, 5}}),
                                "QMP Partition 1 lies outside the XOR window."},
                  Geometry::LargePage2k(512)}),
    [](const auto& i) { return std::string(i.param.first.name); });

TEST(Xor, FourGiBDeviceHasNoStartOffset)
{
    // D = 16384 x 256 KiB = 4 GiB: a 32-bit size would read 0 and pick 0x18000000.
    SchemeHarness h(PartCase("xor-4g", kXor, Geometry::ThisPart(16384), 0, QmpSettings({{0, 9, 5}})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Xor(h).StartOffset(), 0u);
    schemetest::ExpectClean(h);
}

// ---- MPF IECC ----

TEST(Iecc, OnChipEccFromTheSettingOrEverywhere)
{
    for (long start : {-1L, 100L}) {
        Settings s = QmpSettings({{0, 9, 5}});
        if (start >= 0) s.push_back({"Internal ECC Starting Block #", static_cast<unsigned long>(start)});
        SchemeHarness h(PartCase("iecc-ecc", kIecc, Geometry::ThisPart(128), 0, s));
        h.Construct();
        h.Initialize();
        EXPECT_EQ(h.Scheme()->QueryExpOnChipECCState(0), start < 0);
        EXPECT_EQ(h.Scheme()->QueryExpOnChipECCState(99), start < 0);
        EXPECT_TRUE(h.Scheme()->QueryExpOnChipECCState(100));
        EXPECT_TRUE(h.Scheme()->QueryExpOnChipECCState(127));
        const auto& log = h.Host().JobLog();
        const auto line = std::find_if(log.begin(), log.end(), [](const std::string& l) {
            return l.rfind("BBMgr_MPF_IECC was built on ", 0) == 0;
        });
        ASSERT_NE(line, log.end());
        const std::string& first = *line;
        const std::string tail = start < 0 ? "  Int. ECC Block# :0 dbg:1" : "  Int. ECC Block# :100 dbg:1";
        EXPECT_EQ(first.substr(first.size() - tail.size()), tail) << first;
        schemetest::ExpectClean(h);
    }
}

TEST(Iecc, SelectionIdentityMapAndTablePages)
{
    SchemeHarness h(PartCase("iecc-select", kIecc, Geometry::ThisPart(128), 0,
        QmpSettings({{10, 29, 15}, {40, 59, 20}}),
                             {{{11, 12, 35}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Host().Commits(), 1u);
    EXPECT_EQ(Unselected(h.Host(), 128), Join({Blocks(0, 9), Blocks(25, 39), Blocks(60, 127)}));
    EXPECT_FALSE(h.Detect());
    // Outside the partitions every block, bad or not, translates to itself.
    for (std::uint32_t k : {0u, 9u, 35u, 60u, 127u})
        EXPECT_EQ(h.Translate(k), (std::array<unsigned long, 4>{k, k, k, k})) << k;
    EXPECT_EQ(h.Translate(11)[0], 13u);
    EXPECT_EQ(h.Translate(10)[0], 10u);
    unsigned long phys[4] = {};
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Scheme()->BlockNumTranslate(128, phys); });
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "Wrong Block # Passed In");
    EXPECT_EQ(h.Scheme()->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    for (int i = 0; i < 4; ++i) {
        int block = -1;
        int page = -1;
        EXPECT_TRUE(h.Scheme()->BB_TableQueryPage(i, block, page));
        EXPECT_EQ(block, 124 + i);
        EXPECT_EQ(page, 0);
    }
    int block = -1;
    int page = -1;
    EXPECT_FALSE(h.Scheme()->BB_TableQueryPage(4, block, page));
    schemetest::ExpectClean(h);
}

TEST(Iecc, PartitionTableForActiveLanesMappedBlocksForAll)
{
    // Lanes 0 to 2 in the job; lane 1 is short in partition 2 and leaves
    // it, so the tables are posted for lanes 2 and 0, the mapped blocks for
    // every lane with a list.
    const BadLists bad = {{{11, 12}, {45}, {}, {}}};
    SchemeHarness h(PartCase("iecc-log", kIecc, Geometry::ThisPart(128), 0, QmpSettings({{10, 29, 15}, {40, 59, 20}}),
        bad, 0x7));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const auto& all = h.Host().JobLog();
    const auto from = std::find(all.begin(), all.end(), "Not enough blocks in partition 1 on DUT3 \n");
    ASSERT_NE(from, all.end());
    const std::vector<std::string> log(from + 1, all.end());
    const std::vector<std::string> want = {"Skt P StartB EndB Size BB", "  2 0   10   29   15    0",
                                           "  2 1   40   59   20    0", "Skt P StartB EndB Size BB",
                                           "  4 0   10   29   15    2", "  4 1   40   59   20    0",
                                           "SKT:3, Blocks mapped 45 --> 46", "SKT:4, Blocks mapped 11 --> 13",
                                           "SKT:4, Blocks mapped 12 --> 14"};
    EXPECT_EQ(log, want);
    schemetest::ExpectClean(h);
}

TEST(Iecc, MarkArrayOfSixtyFourEntries)
{
    struct {
        Geometry geo;
        Settings marks;
        std::vector<std::pair<std::size_t, unsigned short>> want;
    } cases[] = {{Geometry::ThisPart(64), {}, {{0, 3}}},
                 {Geometry::SmallPage512(64), {}, {{5, 3}}},
                 {Geometry::SmallPage512(64), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}},
                     {{2, 3}, {5, 3}}},
                 {Geometry::Bus16(64), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}},
                     {{0, 1}, {2, 1}}}};
    for (const auto& mc : cases) {
        SchemeHarness h(PartCase("iecc-marks", kIecc, mc.geo, 0, Plus(QmpSettings({{0, 9, 5}}), mc.marks)));
        h.Construct();
        h.Initialize();
        EXPECT_TRUE(h.Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Entries(h.Scheme()->GetSpecialBBmark(), 64), MarkArray(64, mc.want, 63)) << mc.geo.page_words;
        schemetest::ExpectClean(h);
    }
}

class IeccError : public ::testing::TestWithParam<InitErrorCase> {};

TEST_P(IeccError, RaisedBeforeAnySelectionChange) { ExpectInitError(GetParam(), "bbm\\BBMgr_MPF_IECC"); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IeccError,
    ::testing::Values(
        InitErrorCase{"end_past_device", kIecc, QmpSettings({{0, 2048, 5}}),
            "Partition End Address exceeds device size."},
        InitErrorCase{"end_before_start", kIecc, QmpSettings({{20, 10, 0}}),
            "Partition Start address exceeds end address."},
        InitErrorCase{"length_past_size", kIecc, QmpSettings({{0, 9, 11}}), "Partition length exceeds partition size."},
        InitErrorCase{"start_on_previous_end", kIecc, QmpSettings({{0, 9, 5}, {9, 19, 5}}), "Partition overlap."},
        InitErrorCase{"used_after_unused", kIecc,
                      [] {
                          Settings s = QmpSettings({});
                          for (auto& [n, v] : s) {
                              if (n == "QMP Partition 2 Start") v = 20;
                              if (n == "QMP Partition 2 End") v = 29;
                          }
                          return s;
                      }(),
                      "Partition overlap."},
        InitErrorCase{"marker_offset_on_end_code", kIecc,
                      Plus(QmpSettings({{0, 9, 5}}), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}),
                      "Unexpected setting for Bad Block Marker Offset"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

namespace {

using namespace parttest;

struct MemoryCase {
    const char* name;
    unsigned long id;
    Settings settings;
    unsigned long failFrom;  // the host's n-th buffer refused
};

class HostMemory : public ::testing::TestWithParam<MemoryCase> {};

// A buffer the host cannot give ends the job before any selection change.
TEST_P(HostMemory, RefusedBufferRaisesTheMemoryError)
{
    const MemoryCase& mc = GetParam();
    SchemeHarness h(PartCase(mc.name, mc.id, Geometry::ThisPart(2048), 0, mc.settings));
    h.Host().FailAllocFrom(mc.failFrom);
    const sim::HostError e = InitializeError(h);
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "No enough memory allocated");
    schemetest::ExpectClean(h);
}

// Four maps first, then the scheme's own buffers.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostMemory,
    ::testing::Values(MemoryCase{"xor_remapped_list", kXor, QmpSettings({{0, 9, 5}}), 5},
                      MemoryCase{"v21_marks", kQmp21, Qmp21Settings({{0, 9, 5}}, 1), 5},
                      MemoryCase{"iecc_marks", kIecc, QmpSettings({{0, 9, 5}}), 5},
                      MemoryCase{"marvell_marks", kMarvell, QmpSettings({{0, 9, 5}}), 5}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
