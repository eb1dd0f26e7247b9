// "Samsung Windows CE style" (0x10): the table block search, the ascending
// walk with its double counting, the BBFI positions on both buses with the
// spare of completed table pages, the lane failure, and the image moved by
// one page across window ends.
#include <gtest/gtest.h>

#include <array>

#include "BBMgr_SamMS.h"
#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr skiptest::CaseFor Case{0x10};

BBMgr_SamMS* Scheme(SchemeHarness& h) { return static_cast<BBMgr_SamMS*>(h.Scheme()); }

std::uint32_t Le16At(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8u); }

// The 3-byte code of 512 bytes read as big-endian 32-bit words, bit by
// bit: data bit k of byte 4w + j is B = 32w + 8(3 - j) + k; pair m the
// parities of address bit (m + 3) mod 12, P0 low, not complemented.
std::array<std::uint8_t, 3> Ecc512Ref(const std::uint8_t* d)
{
    std::array<unsigned, 12> p0{}, p1{};
    for (std::uint32_t i = 0; i < 512; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            if (!((d[i] >> k) & 1u)) continue;
            const std::uint32_t b = 32 * (i / 4) + 8 * (3 - i % 4) + k;
            for (unsigned n = 0; n < 12; ++n) ((b >> n) & 1u ? p1 : p0)[n] ^= 1u;
        }
    std::uint32_t v = 0;
    for (unsigned m = 0; m < 12; ++m) v |= p0[(m + 3) % 12] << (2 * m) | p1[(m + 3) % 12] << (2 * m + 1);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

TEST(SamMs, NoBadBlocksTheTopBlockHoldsTheFirstPageAndAnEmptyTable)
{
    const Geometry g = Geometry::SmallPage512(64, 8);
    SchemeHarness h(Case("none", g, 64));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), 2u);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 56u);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Scheme(h)->TableBlock(lane), 63u);
        EXPECT_EQ(h.ProgrammedAt(lane, 55), 63);
        EXPECT_EQ(tabletest::Programmed(h, lane, 63, 0), h.ImagePage(0, 0));
        Bytes table = Blank(g);
        table[0] = table[1] = 0x00;
        EXPECT_EQ(tabletest::Programmed(h, lane, 63, 1), table);
    }
    // The image moved by one page.
    EXPECT_EQ(tabletest::Programmed(h, 0, 0, 0), h.ImagePage(0, 1));
    EXPECT_EQ(tabletest::Programmed(h, 0, 0, 30), h.ImagePage(0, 31));
    EXPECT_EQ(tabletest::Programmed(h, 0, 0, 31), h.ImagePage(1, 0));
    EXPECT_EQ(tabletest::Programmed(h, 0, 54, 31), h.ImagePage(55, 0));
    schemetest::ExpectClean(h);
}

TEST(SamMs, WalkCountsTheTopBlockTwiceAndSkipsBadCandidates)
{
    const Geometry g = Geometry::SmallPage512(64, 8);
    // Lane 0: the top block bad. Lane 1: block 5's first candidate (62) bad.
    SchemeHarness h(Case("walk", g, 64, {{{63}, {5, 62}, {}, {}}}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_EQ(Scheme(h)->TableBlock(0), 62u);
    EXPECT_EQ(Scheme(h)->TableCount(0), 2u);
    const Bytes t0 = tabletest::Programmed(h, 0, 62, 1);
    ASSERT_EQ(t0.size(), g.PageBytes());
    EXPECT_EQ(Le16At(t0, 0), 2u);
    EXPECT_EQ(Le16At(t0, 2 * 64), 61u);   // block 63, met again in the walk
    EXPECT_EQ(h.ProgrammedAt(0, 55), 62);

    EXPECT_EQ(Scheme(h)->TableBlock(1), 63u);
    EXPECT_EQ(Scheme(h)->TableCount(1), 3u);
    const Bytes t1 = tabletest::Programmed(h, 1, 63, 1);
    EXPECT_EQ(Le16At(t1, 0), 3u);
    EXPECT_EQ(Le16At(t1, 2 * 6), 61u);    // block 5: 62 counted and passed over
    EXPECT_EQ(Le16At(t1, 2 * 63), 60u);   // block 62
    EXPECT_EQ(Le16At(t1, 2 * 7), 0xFFFFu);
    EXPECT_EQ(h.ProgrammedAt(1, 5), 61);
    EXPECT_EQ(tabletest::Programmed(h, 1, 61, 0), h.ImagePage(5, 1));
    schemetest::ExpectClean(h);
}

TEST(SamMs, CountReachingTheMaximumFailsTheLane)
{
    const Geometry g = Geometry::SmallPage512(64, 8);
    // Lane 2: eight bad blocks count eight; lane 3: seven plus a bad
    // candidate count eight as well.
    {
        SchemeHarness h(Case("max", g, 64, {{{}, {}, {10, 11, 12, 13, 14, 15, 16, 17}, {}}}));
        h.Run();
        ExpectLaneFailed(h, 2, "Number of bad blocks exceeds maximum on dut2");
        schemetest::ExpectClean(h);
    }

    SchemeHarness top(Case("max_top", g, 64, {{{}, {}, {}, {10, 11, 12, 13, 14, 15, 62}}}));
    top.Run();
    ExpectLaneFailed(top, 3, "Number of bad blocks exceeds maximum on dut1");
    schemetest::ExpectClean(top);
}

TEST(SamMs, SixteenBitTablePagesCarryTheTemplateAndCode)
{
    // 1100 blocks of 4 pages: table page 1 is complete (blocks 0-1022),
    // page 2 is not.
    const Geometry g{1100, 4, 1024, 32, 16, 20};
    const std::uint32_t main = MainBytes(g);
    SchemeHarness h(Case("bus16", g, 1080, {{{3, 1050}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    const Bytes p1 = tabletest::PageFor(h, 0, 1079, 1);
    const Bytes p2 = tabletest::PageFor(h, 0, 1079, 2);
    ASSERT_EQ(p1.size(), g.PageBytes());
    EXPECT_EQ(Le16At(p1, 0), 2u);
    EXPECT_EQ(Le16At(p1, 2 * 4), 1098u);
    EXPECT_EQ(Le16At(p1, 2 * 1023), 0xFFFFu);   // block 1022
    // The spare: the image's first-page spare with the code at 8-10.
    const Bytes first = h.ImagePage(0, 0);
    Bytes spare(first.begin() + main, first.end());
    const auto ecc = Ecc512Ref(p1.data());
    std::copy(ecc.begin(), ecc.end(), spare.begin() + 8);
    EXPECT_EQ(Bytes(p1.begin() + main, p1.end()), spare);
    // Page 2: block 1023 first, block 1050 at position 1083; no spare.
    EXPECT_EQ(Le16At(p2, 0), 0xFFFFu);
    EXPECT_EQ(Le16At(p2, 2 * (1083 - 1056)), 1097u);
    EXPECT_EQ(Bytes(p2.begin() + main, p2.end()), Bytes(g.PageBytes() - main, 0xFF));
    unsigned long phys[4];
    h.Scheme()->BlockNumTranslate(1050, phys);
    EXPECT_EQ(phys[0], 1097u);
    EXPECT_EQ(phys[1], 1050u);
    h.Scheme()->BlockNumTranslate(1079, phys);
    EXPECT_EQ(phys[0], 1099u);
    schemetest::ExpectClean(h);
}

TEST(SamMs, EightBitPositionsOfThisPartEndInTheFirstTablePageSpare)
{
    // This part's pages and blocks, two pages a block to keep the image
    // small: one table page.
    const Geometry g{2048, 2, 4096, 224, 8, 40};
    SchemeHarness h(Case("this_part", g, 2008, {{{100}, {2047}, {}, {}}}));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    const Bytes t0 = tabletest::PageFor(h, 0, 2007, 1);
    const Bytes t1 = tabletest::PageFor(h, 1, 2007, 1);
    EXPECT_EQ(Le16At(t0, 2 * 101), 2046u);
    EXPECT_EQ(Le16At(t0, 4096), 0xFFFFu);
    // Block 2047 at position 2048: spare bytes 0-1; no template or code.
    EXPECT_EQ(Scheme(h)->TableBlock(1), 2046u);
    EXPECT_EQ(Le16At(t1, 0), 2u);
    EXPECT_EQ(Le16At(t1, 4096), 2045u);
    EXPECT_EQ(Bytes(t1.begin() + 4098, t1.end()), Bytes(4320 - 4098, 0xFF));
    schemetest::ExpectClean(h);
}

TEST(SamMs, TablePositionsPastTheTableBlockAreRefused)
{
    // 8-bit 512 + 16 pages, 8192 blocks: 16,898 bytes needed, 16,368 held.
    SchemeHarness h(Case("too_many_blocks", Geometry::SmallPage512(8192, 20), 8));
    ExpectInitializeError(h, 553, "BBFI table does not fit the table block");
}

TEST(SamMs, PoolAsLargeAsTheDeviceIsRefused)
{
    // The table block dev - max - 1 would wrap below block 0.
    SchemeHarness h(Case("pool", Geometry::SmallPage512(8, 8), 8));
    ExpectInitializeError(h, 553, "Replacement pool exceeds device size");
}

TEST(SamMs, LastPageOfAWindowComesFromTheHostAndNeverKeepsStaleBytes)
{
    const Geometry g = Geometry::SmallPage512(64, 8);
    {
        SchemeCase c = Case("windows", g, 64);
        c.windowBlocks = 4;
        SchemeHarness h(c);
        h.Run();
        for (std::uint32_t b : {3u, 7u, 11u, 51u})
            EXPECT_EQ(tabletest::Programmed(h, 0, b, 31), h.ImagePage(b + 1, 0)) << b;
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(Case("image_end", g, 40));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    BadBlockMgr::DATA_MODE_E mode{};
    unsigned char* data[4] = {};
    ImagePageInfo w = h.Host().MakeWindow(0, 39);
    h.Scheme()->PageDataGet(38, 31, mode, data, w);
    EXPECT_EQ(Bytes(data[0], data[0] + g.PageBytes()), h.ImagePage(39, 0));
    // Past the image's end the host delivers nothing: an erased page.
    w = h.Host().MakeWindow(0, 40);
    h.Scheme()->PageDataGet(39, 31, mode, data, w);
    EXPECT_EQ(Bytes(data[0], data[0] + g.PageBytes()), Blank(g));
    schemetest::ExpectClean(h);
}

TEST(SamMs, RandomBadBlocksKeepTheInvariants)
{
    tabletest::RandomInvariants("512", Case("", Geometry::SmallPage512(64, 8), 64), 8);
    tabletest::RandomInvariants("bus16", Case("", Geometry::Bus16(40, 6), 40), 4);
}

}  // namespace
