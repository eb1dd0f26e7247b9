// "MTK NAND FDM 4.5" through the scheme harness: the physical windows of
// the later code partitions worked out by hand, the three-page partition
// header and the partition list of both feature-set forms byte for byte,
// the ECC2 spare layout of "Version" 2 on this part's page and on 2 KB
// pages, windows that do not hold their partition, and invariants over
// random bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "MtkTestUtil.h"

namespace mtktest {
namespace {

constexpr std::uint32_t kS = 20;

// Partitions 0 and 1 in the skip run; 2 windowed (5 blocks), 3 (tag RESB)
// from the end of 2's window, 4 (no window) right after 3's last block;
// the file-system partition at block 20, four blocks, one region.
Layout Windowed(std::uint32_t version = 0, std::uint32_t feature = 0)
{
    Layout l;
    l.parts = {{0, 2, 1, 0, 0}, {2, 2, 1, 1, 0}, {4, 3, 1, 1, 5}, {7, 2, 1, 2, 0}, {9, 2, 1, 0, 0}, {kS, 256, 0, 0, 4}};
    l.placement = {0, 1, 2, 3};
    l.version = version;
    l.feature = feature;
    return l;
}

Geometry Part4(std::uint32_t blocks) { return {blocks, 4, 4096, 224, 8, 8}; }
Geometry K2x4(std::uint32_t blocks) { return {blocks, 4, 2048, 64, 8, 8}; }

// The map of the windowed form, from the definitions: the skip run below
// Start[m], then each partition q = m ... c-1 on the good blocks from its
// window start.
std::map<std::uint32_t, std::uint32_t> RefWindowMap(const Layout& l, const std::vector<std::uint32_t>& bad)
{
    auto m = RefMap(l, true, bad, 0);
    int c = 2;
    while (c < 16 && static_cast<std::size_t>(c) < l.parts.size() && l.parts[static_cast<std::size_t>(c)].code == 1) ++c;
    int w = 2;
    while (w < c && l.parts[static_cast<std::size_t>(w)].maxBlocks == 0) ++w;
    const std::uint32_t N = w < c ? l.parts[static_cast<std::size_t>(w)].start : l.S();
    for (std::uint32_t b = 0; b < N; ++b) m[b] = Good(bad, 0, b);
    for (int q = w; q < c; ++q) {
        const Partition& prev = l.parts[static_cast<std::size_t>(q - 1)];
        const Partition& p = l.parts[static_cast<std::size_t>(q)];
        std::uint32_t at = prev.maxBlocks ? m.at(prev.start) + prev.maxBlocks : m.at(prev.start + prev.size - 1) + 1;
        for (std::uint32_t i = 0; i < p.size; ++i) {
            at = Good(bad, at, 0);
            m[p.start + i] = at++;
        }
    }
    return m;
}

TEST(MtkFdm45, WindowsAsWorkedOutAndAWindowTooSmallFailsItsSocket)
{
    // Lane 2's partition 2 needs blocks 4, 10 and 11 but its window ends at 8.
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{1, 8}, {}, {5, 6, 7, 8, 9}, {21}}};
    SchemeHarness h(MakeMtkCase("windows", true, Part4(300), Windowed(), bad));
    WritePlacement(h, Windowed(), true);
    h.Run();
    // logical:                     0  1  2  3  4  5  6  7   8   9   10  20  21  22  23  24
    const std::uint32_t logical[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 21, 22, 23, 24};
    const std::uint32_t lane0[] = {0, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 21, 22, 23, 24, 20};
    const std::uint32_t lane1[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 21, 22, 23, 24, 20};
    const std::uint32_t lane3[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 22, 23, 24, 25, 20};
    const std::pair<int, const std::uint32_t*> lanes[] = {{0, lane0}, {1, lane1}, {3, lane3}};
    for (auto [lane, want] : lanes)
        for (std::size_t i = 0; i < std::size(logical); ++i)
            EXPECT_EQ(h.ProgrammedAt(lane, logical[i]), want[i]) << "lane " << lane << " logical " << logical[i];
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Partition 2 does not fit its window on DUT2"));
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 0x4u);
    EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    EXPECT_EQ(h.ProgrammedAt(2, 4), -1) << "nothing programmed on the failed socket";
    EXPECT_EQ(skiptest::ConsoleCount("BBMgr_MTK_FDM45: ctor"), 1u);
    EXPECT_EQ(skiptest::ConsoleCount("m_region_num = 1, m_logical_blk_num = 4, m_Codepart_num = 5"), 0u);
    schemetest::ExpectClean(h);
    EXPECT_EQ(skiptest::ConsoleCount("BBMgr_MTK_FDM45: dtor"), 1u);
}

struct PagesCase {
    const char* name;
    Geometry geo;
    std::uint32_t version;
};

class MtkFdm45PagesTest : public ::testing::TestWithParam<PagesCase> {
protected:
    void Spare(Bytes& page, bool pattern, std::uint32_t value) const
    {
        if (GetParam().version == 2)
            RefSpareVer2(page, GetParam().geo, pattern);
        else
            RefSpare(page, GetParam().geo, pattern, value);
    }
};

TEST_P(MtkFdm45PagesTest, HeaderInformationListTableAndPatternPages)
{
    const Layout l = Windowed(GetParam().version, 0);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {1, 8}, {}, {}}};
    SchemeHarness h(MakeMtkCase(GetParam().name, true, GetParam().geo, l, bad));
    WritePlacement(h, l, true);
    h.Run();
    ASSERT_TRUE(h.Host().FailReports().empty());
    const int lane = 1;
    const auto phys = [&](std::uint32_t k) { return static_cast<std::uint32_t>(h.ProgrammedAt(lane, k)); };

    Bytes header = h.ImagePage(2, 0);
    std::memcpy(header.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    ExpectProgrammed(h, lane, phys(2), 0, header, "header page (no spare code)");

    Bytes info = h.ImagePage(2, 1);
    tabletest::SetLe32(info, 4, 3);
    // Entries 2, 3, 4: first, last, window end (partition 2: first + 5 - 1).
    const std::uint32_t entries[3][3] = {{5, 7, 5 + 5 - 1}, {10, 11, 11}, {12, 13, 13}};
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t v = 0; v < 3; ++v) tabletest::SetLe32(info, 8 + 12 * j + 4 * v, entries[j][v]);
    std::fill(info.begin() + 8 + 36, info.begin() + 128, 0x00);
    std::fill(info.begin() + 128, info.begin() + 144, 0xFF);
    std::fill(info.begin() + 144, info.begin() + 268, 0x00);
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w < 67; ++w) sum += tabletest::Le32(info.data() + 4 * w);
    tabletest::SetLe32(info, 268, sum);
    Spare(info, false, 0);
    ExpectProgrammed(h, lane, phys(2), 1, info, "partition information page");

    Bytes list = h.ImagePage(2, 2);
    const std::uint32_t firsts[] = {5, 10, 12};
    for (std::size_t j = 0; j < 10; ++j) tabletest::SetLe32(list, 16 * j + 8, j < 3 ? firsts[j] : 0);
    std::memcpy(list.data() + 12, "ENFB", 4);
    std::memcpy(list.data() + 16 + 12, "RESB", 4);
    tabletest::SetLe32(list, 160, 3);
    Spare(list, false, 0);
    ExpectProgrammed(h, lane, phys(2), 2, list, "partition list page");
    // Partition 1's block table would start past its two entries on page 3.
    ExpectProgrammed(h, lane, phys(2), 3, h.ImagePage(2, 3), "block 2 page 3");

    // Partition 2's block table: logical 5, 6, 7.
    Bytes table = h.ImagePage(4, 0);
    const std::uint32_t tableWant[] = {phys(5), phys(6), phys(7)};
    for (std::size_t m = 0; m < 3; ++m) tabletest::SetLe32(table, 4 * m, tableWant[m]);
    Spare(table, false, 0);
    ExpectProgrammed(h, lane, phys(4), 0, table, "block table of partition 2");

    Bytes pattern = h.ImagePage(kS + 4, 0);
    tabletest::SetLe32(pattern, 64, 12);
    tabletest::SetLe32(pattern, 320, 12);
    Spare(pattern, true, 12);
    ExpectProgrammed(h, lane, phys(kS + 4), 0, pattern, "pattern page");

    Bytes boot = h.ImagePage(0, 0);
    for (std::size_t r = 0; r < 8; ++r)
        for (std::uint32_t j = 1; j <= 6; ++j) tabletest::SetLe16(boot, 64 * r + 50 + 2 * (j - 1), j < 2 ? phys(1) : 0);
    Spare(boot, false, 0);
    ExpectProgrammed(h, lane, 0, 0, boot, "boot page");
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MtkFdm45PagesTest,
                         ::testing::Values(PagesCase{"ThisPartPage", Part4(300), 0}, PagesCase{"Page2k", K2x4(300), 0},
                                           PagesCase{"ThisPartPageVersion2", Part4(300), 2},
                                           PagesCase{"Page2kVersion2", K2x4(300), 2}),
                         [](const ::testing::TestParamInfo<PagesCase>& i) { return i.param.name; });

TEST(MtkFdm45, Version2PatternPageCarriesNoValueAndNoSum)
{
    const Layout l = Windowed(2, 0);
    const Geometry g = Part4(300);
    SchemeHarness h(MakeMtkCase("v2 pattern", true, g, l, {{{30}, {}, {}, {}}}));
    WritePlacement(h, l, true);
    h.Run();
    const Bytes got = tabletest::Programmed(h, 0, 20, 0);
    const Bytes image = h.ImagePage(kS + 4, 0);
    ASSERT_EQ(got.size(), image.size());
    // Spare: only the two 256-byte codes at 8 and 11 and the spare code at 14.
    for (std::size_t i = 0; i < 224; ++i) {
        if (i >= 8 && i < 16) continue;
        EXPECT_EQ(got[4096 + i], image[4096 + i]) << "spare byte " << i;
    }
    EXPECT_EQ(tabletest::Le32(got.data() + 64), 13u);
    schemetest::ExpectClean(h);
}

TEST(MtkFdm45, FeatureBitSetKeepsTheListPageAndOneSkipRun)
{
    const Layout l = Windowed(0, 1);
    const Geometry g = Part4(300);
    const std::vector<std::uint32_t> bad1 = {1, 8};
    SchemeHarness h(MakeMtkCase("feature 1", true, g, l, {{{}, bad1, {}, {}}}));
    WritePlacement(h, l, true);
    h.Run();
    for (std::uint32_t k = 0; k < 11; ++k) EXPECT_EQ(h.ProgrammedAt(1, k), Good(bad1, 0, k)) << "logical " << k;
    const auto phys = [&](std::uint32_t k) { return Good(bad1, 0, k); };
    Bytes list = h.ImagePage(2, 3);
    const std::uint32_t firsts[] = {phys(2), phys(4), phys(7), phys(9)};
    for (std::size_t j = 0; j < 10; ++j) tabletest::SetLe32(list, 16 * j + 8, j < 4 ? firsts[j] : 0);
    std::memcpy(list.data() + 12, "ENFB", 4);
    std::memcpy(list.data() + 16 + 12, "ENFB", 4);
    std::memcpy(list.data() + 32 + 12, "RESB", 4);
    tabletest::SetLe32(list, 160, 4);
    RefSpare(list, g, false, 0);
    ExpectProgrammed(h, 1, phys(2), 3, list, "partition list page");
    // Pages 0 to 2 of block 2 are partition 1's block table (page 0) and image.
    Bytes table = h.ImagePage(2, 0);
    tabletest::SetLe32(table, 0, phys(3));
    tabletest::SetLe32(table, 4, phys(4));
    RefSpare(table, g, false, 0);
    ExpectProgrammed(h, 1, phys(2), 0, table, "block table of partition 1");
    ExpectProgrammed(h, 1, phys(2), 1, h.ImagePage(2, 1), "block 2 page 1");
    schemetest::ExpectClean(h);
}

struct RunCase {
    const char* name;
    Layout layout;
};

Layout NoWindowSizes()
{
    Layout l = Windowed();
    for (auto& p : l.parts)
        if (p.code) p.maxBlocks = 0;
    return l;
}
Layout FirstLaterNotCode1()
{
    Layout l = Windowed();
    l.parts[2].code = 2;   // c = 2: no window at all
    return l;
}

class MtkFdm45OneRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(MtkFdm45OneRunTest, CodeAreaIsOneSkipRun)
{
    const Layout& l = GetParam().layout;
    const std::vector<std::uint32_t> bad = {3, 9};
    SchemeHarness h(MakeMtkCase(GetParam().name, true, Part4(300), l, {{bad, {}, {}, {}}}));
    WritePlacement(h, l, true);
    h.Run();
    for (std::uint32_t k = 0; k < 11; ++k) EXPECT_EQ(h.ProgrammedAt(0, k), Good(bad, 0, k)) << "logical " << k;
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Edges, MtkFdm45OneRunTest,
                         ::testing::Values(RunCase{"NoWindowSizes", NoWindowSizes()},
                                           RunCase{"PartitionTwoNotPlainCode", FirstLaterNotCode1()}),
                         [](const ::testing::TestParamInfo<RunCase>& i) { return i.param.name; });

TEST(MtkFdm45, BlocksOutsideTheWindowedPartitionsAreSwitchedOut)
{
    Layout l = Windowed();
    l.parts[3] = {8, 1, 1, 2, 0};   // logical 7 belongs to no partition
    SchemeHarness h(MakeMtkCase("gap", true, Part4(300), l));
    WritePlacement(h, l, true);
    h.Run();
    EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), "map 1 block 7 out"));
    EXPECT_FALSE(skiptest::ChangeMade(h.Host().SelectionChanges(), "map 1 block 8 out"));
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(h.ProgrammedAt(lane, 7), -1);
    schemetest::ExpectClean(h);
}

TEST(MtkFdm45, SettingsWithoutAPlaceForACodePartitionAreRefused)
{
    struct Bad {
        const char* name;
        Layout layout;
        const char* text;
    };
    Layout noWindow = Windowed();
    noWindow.parts[3].code = 2;   // c = 3, yet partitions 3 and 4 are code partitions
    Layout unusedWindowed = Windowed();
    unusedWindowed.parts[3].start = kNone;
    const Bad cases[] = {{"code partition past c", noWindow, "Code partition without a physical window."},
                         {"windowed partition unused", unusedWindowed, "Partition Address exceeds device size."}};
    for (const Bad& c : cases) {
        SchemeHarness h(MakeMtkCase(c.name, true, Part4(300), c.layout));
        h.Construct();
        const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << c.name;
        EXPECT_EQ(e.text, c.text) << c.name;
        schemetest::ExpectClean(h);
    }
    SchemeCase c = MakeMtkCase("missing", true, Part4(300), Windowed());
    c.settings.pop_back();
    SchemeHarness h(c);
    h.Construct();
    const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.text, "Missing parameter: Feature set");
    schemetest::ExpectClean(h);
}

TEST(MtkFdm45, RandomBadBlocksKeepTheWindowsApart)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        std::array<std::vector<std::uint32_t>, 4> bad;
        for (auto& b : bad) b = skiptest::RandomBlocks(rng, 1, 300, std::uniform_int_distribution<std::uint32_t>(0, 8)(rng));
        const Layout l = Windowed(seed % 2 ? 2 : 0, 0);
        SchemeCase c = MakeMtkCase("random seed " + std::to_string(seed), true, K2x4(300), l, bad,
                                   std::uniform_int_distribution<unsigned>(1, 15)(rng));
        SchemeHarness h(c);
        WritePlacement(h, l, true);
        h.Run();
        for (int lane = 0; lane < 4; ++lane) {
            if (!(h.Host().LanesInJob() & (1u << lane))) continue;
            for (auto [k, p] : RefWindowMap(l, bad[static_cast<std::size_t>(lane)])) {
                if (k >= 11 && k < kS) continue;   // the switched-out gap
                EXPECT_EQ(h.ProgrammedAt(lane, k), p) << c.name << " lane " << lane << " logical " << k;
            }
        }
        schemetest::ExpectClean(h);
    }
}

}  // namespace
}  // namespace mtktest
