// The RJD table pages byte for byte, each expected page built here from
// the image page, the blocks worked out from the bad-block lists and the
// page formats: boot record, list header, space and list pages, block
// lists, the ex-header in both blocks, the FMD 4 pattern page, the V306
// list rules; the spare codes on this part, on 2048-byte pages, with ECC2
// and on a 16-bit bus; data pages untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "RjdPageCheck.h"

namespace rjdtest {
namespace {

// Mode 3: boot record, the list page (last page of partition 1's first
// block) and partition 2's block list.
TEST(RjdPages, Mode3BootRecordListAndBlockList)
{
    Layout l;
    l.feature = 3;
    l.parts = {{2, 3}, {5, 4}, {9, 5, 0x01 | 0x08}, {14, 3, 0x02}};
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3, 7}, {}, {60}, {1}}};
    SchemeHarness h(MakeRjdCase("mode 3 pages", kRjd, Part2(64), l, bad));
    Map(h);
    for (int lane = 0; lane < 4; ++lane) {
        auto T = [&](std::uint32_t L) { return Good(bad[lane], 0, L - 2); };
        ExpectPage(h, lane, 2, 0, Expected(h, 2, 0, [&](Bytes& p) {
                       for (int k = 0; k < 8; ++k)
                           for (std::uint32_t m = 1; m <= 6; ++m)
                               tabletest::SetLe16(p, 64 * k + 50 + 2 * (m - 1), 2 + m < 5 ? T(2 + m) : 0);
                   }));
        ExpectPage(h, lane, 5, 1, Expected(h, 5, 1, [&](Bytes& p) {
                       const std::uint32_t starts[] = {5, 9, 14};
                       for (int k = 0; k < 10; ++k) Put32(p, 16 * k + 8, k < 3 ? T(starts[k]) : 0);
                       std::memcpy(&p[16 * 1 + 12], "ENFB", 4);
                       std::memcpy(&p[16 * 2 + 12], "RESB", 4);
                       Put32(p, 8, T(9));   // attribute 0x08: entry 0 takes partition 2's start
                       Put32(p, 160, 3);
                   }));
        ExpectPage(h, lane, 9, 0, Expected(h, 9, 0, [&](Bytes& p) {
                       for (std::uint32_t k = 0; k < 5; ++k) Put32(p, 4 * k, T(10 + k));
                   }));
    }
    // Past the list's end, and any data page: the image's.
    ExpectImagePage(h, 9, 1);
    ExpectImagePage(h, 10, 0);
    ExpectImagePage(h, 5, 0);
}

// Mode 2 with N = 5: list header, space page and list page in partition
// 1's first block.
TEST(RjdPages, Mode2SpacePageOfFivePartitions)
{
    Layout l;
    l.feature = 2;
    l.parts = {{2, 2}, {4, 2}, {6, 3, 0, 20}, {9, 2}, {11, 2}};
    SchemeHarness h(MakeRjdCase("mode 2 pages", kRjd, Part4(64), l));
    Map(h);
    auto T = [&](std::uint32_t L) { return L < 6 ? L - 2 : L < 9 ? L - 2 : L < 11 ? 4 + 20 + (L - 9) : 25 + (L - 10); };
    // Checked against the rule first: partition 3 starts 20 after partition 2.
    ASSERT_EQ(h.Translate(9)[0], 24u);
    ASSERT_EQ(h.Translate(11)[0], 26u);
    ExpectPage(h, 0, 4, 0, Expected(h, 4, 0, [&](Bytes& p) {
                   std::memcpy(p.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
               }));
    ExpectPage(h, 0, 4, 1, Expected(h, 4, 1, [&](Bytes& p) {
                   Put32(p, 4, 3);
                   const std::uint32_t e[3][3] = {{T(6), T(8), T(6) + 19}, {T(9), T(10), T(10)}, {T(11), T(12), T(12)}};
                   for (int k = 0; k < 3; ++k)
                       for (int w = 0; w < 3; ++w) Put32(p, 8 + 12 * k + 4 * w, e[k][w]);
                   std::fill(p.begin() + 44, p.begin() + 128, 0);
                   std::fill(p.begin() + 128, p.begin() + 144, 0xFF);
                   std::fill(p.begin() + 144, p.begin() + 268, 0);
                   PutSpaceSum(p);
               }));
    ExpectPage(h, 0, 4, 2, Expected(h, 4, 2, [&](Bytes& p) {
                   const std::uint32_t v[] = {T(6), T(9), T(11)};
                   for (int k = 0; k < 10; ++k) Put32(p, 16 * k + 8, k < 3 ? v[k] : 0);
                   Put32(p, 160, 3);
               }));
    ExpectImagePage(h, 4, 3);
}

// Mode 1, N = 6 with a U-image last: list block is partition 2's first;
// the ex-header sits at the end of page 0 of blocks 4 and 5, 100 bytes
// there and 28 at the start of page 1.
Layout Mode1(std::uint32_t exAddr)
{
    Layout l;
    l.feature = 1;
    l.parts = {{2, 2}, {4, 2}, {6, 2}, {8, 3}, {11, 2}, {13, 2, 0x10}};
    l.exBlock = 5u << 16 | 4u;
    l.exAddr = exAddr;
    return l;
}

// The lane's ex-header: the image bytes of block `from` at the address
// (the first ex-header block's in both blocks; V306 patches each block's
// own), patched.
Bytes ExHeader(SchemeHarness& h, std::uint32_t addr, const std::function<std::uint32_t(std::uint32_t)>& T,
               std::uint32_t from = 4)
{
    const std::uint32_t main = MainBytes(h.Case().geo);
    Bytes ex;
    for (std::uint32_t i = 0; i < 128; ++i) {
        const std::uint32_t a = addr + i;
        ex.push_back(h.ImagePage(from, a / main)[a % main]);
    }
    // q0 = Start[1] = 4 (ex-header block nonzero), last = 5.
    Put32(ex, 32, T(4));
    Put32(ex, 36, T(5));
    Put32(ex, 72, T(5));
    return ex;
}

TEST(RjdPages, Mode1UImageLastAndExHeaderAcrossTwoPages)
{
    const std::uint32_t addr = 4096 - 100;
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3}, {}, {9}, {}}};
    SchemeHarness h(MakeRjdCase("mode 1 pages", kRjd, Part4(64), Mode1(addr), bad));
    Map(h);
    for (int lane = 0; lane < 4; ++lane) {
        auto T = [&](std::uint32_t L) { return Good(bad[lane], 0, L < 8 ? L - 2 : L - 2 + 5); };
        const Bytes ex = ExHeader(h, addr, T);
        for (std::uint32_t block : {4u, 5u}) {
            ExpectPage(h, lane, block, 0, Expected(h, block, 0, [&](Bytes& p) {
                           std::copy(ex.begin(), ex.begin() + 100, p.begin() + addr);
                       }));
            ExpectPage(h, lane, block, 1, Expected(h, block, 1, [&](Bytes& p) {
                           std::copy(ex.begin() + 100, ex.end(), p.begin());
                       }));
        }
        std::uint32_t x = 0;
        for (int w = 0; w < 32; ++w) x ^= Le32(ex, 4 * w);
        ExpectPage(h, lane, 2, 0, Expected(h, 2, 0, [&](Bytes& p) {
                       for (int k = 0; k < 8; ++k) {
                           tabletest::SetLe16(p, 64 * k + 50, T(3));
                           for (std::uint32_t m = 2; m <= 6; ++m) tabletest::SetLe16(p, 64 * k + 50 + 2 * (m - 1), 0);
                           Put32(p, 64 * k + 24, Le32(p, 64 * k + 24) ^ x);
                       }
                   }));
        // Space page: e = 3, limit 5, count N - 4 = 2; the U-entry names
        // partition 5's first and last blocks.
        ExpectPage(h, lane, 6, 1, Expected(h, 6, 1, [&](Bytes& p) {
                       Put32(p, 4, 2);
                       std::fill(p.begin() + 8, p.begin() + 128, 0);
                       const std::uint32_t e[2][3] = {{T(8), T(10), T(10)}, {T(11), T(12), T(12)}};
                       for (int k = 0; k < 2; ++k)
                           for (int w = 0; w < 3; ++w) Put32(p, 8 + 12 * k + 4 * w, e[k][w]);
                       std::fill(p.begin() + 128, p.begin() + 144, 0xFF);
                       Put32(p, 128, T(13));
                       Put32(p, 132, T(14));
                       std::fill(p.begin() + 144, p.begin() + 268, 0);
                       PutSpaceSum(p);
                   }));
        // List page: e = 2; entry 0 and partition 5 (not below the limit) 0;
        // count N - 3 = 3.
        ExpectPage(h, lane, 6, 0, Expected(h, 6, 0, [&](Bytes& p) {
                       std::memcpy(p.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
                   }));
        bool built = false;
        const Bytes list = Got(h, lane, 6, 1 + 1, &built);
        EXPECT_TRUE(built);
        EXPECT_EQ(Le32(list, 8), 0u);
        EXPECT_EQ(Le32(list, 16 + 8), T(8));
        EXPECT_EQ(Le32(list, 32 + 8), T(11));
        EXPECT_EQ(Le32(list, 48 + 8), 0u);
        EXPECT_EQ(Le32(list, 160), 3u);
    }
}

// An ex-header that ends at the end of page 0 changes page 0 only.
// Block 5 carries the ex-header of block 4 (RJD) or its own, patched (V306).
TEST(RjdPages, ExHeaderEndingAtAPageEndLeavesTheNextPage)
{
    for (unsigned long id : {kRjd, kV306}) {
        SchemeHarness h(MakeRjdCase("ex-header at the end", id, Part4(64), Mode1(4096 - 128)));
        Map(h);
        ExpectImagePage(h, 4, 1);
        ExpectImagePage(h, 5, 1);
        const Bytes ex = ExHeader(h, 4096 - 128, [](std::uint32_t L) { return L - 2; }, id == kRjd ? 4 : 5);
        ExpectPage(h, 0, 5, 0, Expected(h, 5, 0, [&](Bytes& p) { std::copy(ex.begin(), ex.end(), p.begin() + 4096 - 128); }));
    }
}

// A partition of 1024 blocks on 4096-byte pages: page 0 lists all 1024
// entries, page 1 none (still a table page), page 2 is past the list.
TEST(RjdPages, BlockListOf1024Blocks)
{
    Layout l;
    l.feature = 3;
    l.parts = {{2, 2}, {4, 2}, {6, 1024, 0x01}};
    Geometry g = Part2(1040);
    g.pages_per_blk = 3;
    SchemeHarness h(MakeRjdCase("1024", kRjd, g, l));
    Map(h);
    ExpectPage(h, 0, 6, 0, Expected(h, 6, 0, [&](Bytes& p) {
                   for (std::uint32_t k = 0; k < 1024; ++k) Put32(p, 4 * k, 6 + k + 1 - 2);
               }));
    ExpectPage(h, 0, 6, 1, Expected(h, 6, 1, [](Bytes&) {}));
    ExpectImagePage(h, 6, 2);
}

// FMD 4: the pattern page is the image page before the FS map table, with
// the region's bad blocks + 12, and the FS spare layout with that value.
TEST(RjdPages, Fmd4PatternPage)
{
    const Geometry g = Part2(280);
    Layout l;
    l.feature = 3;
    l.parts = {{2, 2}, {4, 2}};
    l.fsStart = 6;
    l.fsPhys = 20;
    l.fsPhysBlocks = 256;
    l.mapOffset = static_cast<std::uint32_t>(11 * g.BlockBytes());
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{20, 25, 30}, {}, {21}, {}}};
    SchemeHarness h(MakeRjdCase("pattern", kRjd, g, l, bad));
    EditImage(h, [&](Bytes& img) { WritePlacement(img, g, l.mapOffset, {0, 1, 2, 3}); });
    Map(h);
    const Bytes source = h.ImagePage(10, 1);   // the page before block 11's page 0
    const std::uint32_t counts[4] = {3, 0, 1, 0};
    for (int lane = 0; lane < 4; ++lane)
        ExpectPage(h, lane, 10, 0, Expected(h, 10, 0, [&](Bytes& p) {
                       Put32(p, 64, counts[lane] + 12);
                       Put32(p, 320, counts[lane] + 12);
                   }, true, true, counts[lane] + 12, &source));
    ExpectImagePage(h, 10, 1);
    ExpectImagePage(h, 6, 0);
}

// V306, mode 1: partition 3 a U-image before the B-image partition 5.
TEST(RjdPages, V306UImageBeforeBImage)
{
    Layout l = Mode1(0);
    l.parts[3].attr = 0x10;
    l.parts[5].attr = 0x80;
    SchemeHarness h(MakeRjdCase("v306", kV306, Part4(64), l));
    Map(h);
    auto T = [](std::uint32_t L) { return L < 8 ? L - 2 : L + 3; };
    ExpectPage(h, 0, 6, 2, Expected(h, 6, 2, [&](Bytes& p) {
                   // limit 5: entry 0 forced 0, partition 3's entry the image's,
                   // partition 4 named, 5 and on 0; count 5 - 2 - 1.
                   for (int k = 0; k < 10; ++k)
                       if (k != 1) Put32(p, 16 * k + 8, k == 2 ? T(11) : 0);
                   Put32(p, 160, 2);
               }));
    ExpectPage(h, 0, 6, 1, Expected(h, 6, 1, [&](Bytes& p) {
                   Put32(p, 4, 1);
                   std::fill(p.begin() + 8, p.begin() + 128, 0);
                   Put32(p, 20, T(11));
                   Put32(p, 24, T(12));
                   Put32(p, 28, T(12));
                   Put32(p, 128, T(8));
                   Put32(p, 132, T(10));
                   Put32(p, 136, T(13));
                   Put32(p, 140, T(14));
                   std::fill(p.begin() + 144, p.begin() + 268, 0);
                   PutSpaceSum(p);
               }));
}

// The spare codes on the other page shapes, on the boot record page.
struct SpareShape {
    const char* name;
    Geometry g;
    std::uint32_t ecc;
};
const SpareShape kSpareShapes[] = {{"large_page_2k", {64, 2, 2048, 64, 8, 8}, 1},
                                   {"small_page_512", {64, 2, 512, 16, 8, 8}, 1},
                                   {"bus16", {64, 2, 1024, 32, 16, 8}, 1},
                                   {"this_part_ecc2", {64, 2, 4096, 224, 8, 8}, 2},
                                   {"large_page_2k_ecc2", {64, 2, 2048, 64, 8, 8}, 2}};

class RjdSpare : public ::testing::TestWithParam<SpareShape> {};

TEST_P(RjdSpare, BootRecordCarriesTheCodes)
{
    const Geometry g = GetParam().g;
    Layout l;
    l.feature = 3;
    l.ecc = GetParam().ecc;
    l.parts = {{2, 3}, {5, 4}};
    SchemeHarness h(MakeRjdCase("spare", kRjd, g, l));
    Map(h);
    Bytes want = h.ImagePage(2, 0);
    Swap16(want, g);
    for (int k = 0; k < 8; ++k)
        for (std::uint32_t m = 1; m <= 6; ++m) tabletest::SetLe16(want, 64 * k + 50 + 2 * (m - 1), 2 + m < 5 ? m : 0);
    if (GetParam().ecc == 2)
        RefSpareVer2(want, g, false);
    else
        RefSpare(want, g, false, true, 0);
    Swap16(want, g);
    ExpectPage(h, 0, 2, 0, want);
}

INSTANTIATE_TEST_SUITE_P(Rjd, RjdSpare, ::testing::ValuesIn(kSpareShapes),
                         [](const auto& i) { return std::string(i.param.name); });

// With ECC2 the FMD 4 pattern page gets the FS groups: 8 code bytes each,
// the group's first 8 bytes the image's.
TEST(RjdPages, Ecc2FsGroupsOnTheFmd4PatternPage)
{
    const Geometry g{280, 2, 2048, 64, 8, 8};
    Layout l;
    l.feature = 3;
    l.ecc = 2;
    l.parts = {{2, 2}, {4, 2}};
    l.fsStart = 6;
    l.fsPhys = 20;
    l.fsPhysBlocks = 256;
    l.mapOffset = static_cast<std::uint32_t>(11 * g.BlockBytes());
    SchemeHarness h(MakeRjdCase("ecc2 pattern", kRjd, g, l));
    EditImage(h, [&](Bytes& img) { WritePlacement(img, g, l.mapOffset, {0, 1, 2, 3}); });
    Map(h);
    Bytes want = h.ImagePage(10, 1);
    Put32(want, 64, 12);
    Put32(want, 320, 12);
    RefSpareVer2(want, g, true);
    ExpectPage(h, 0, 10, 0, want);
}

}  // namespace
}  // namespace rjdtest

