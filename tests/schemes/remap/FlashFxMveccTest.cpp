// "FlashFX Pro 3.0 with MarvelECC" (0x8E): its top-down map rule, the
// Monahans ECC of the BMP page's sectors, the lanes it fails and the pages
// it refuses, on the harness.
#include <gtest/gtest.h>

#include "FlashFxBmpBase.h"
#include "FlashFxTestUtil.h"
#include "MonahansEccReference.h"

namespace {

using namespace flashfxtest;
using Entries = std::map<std::uint32_t, std::uint32_t>;

// Runs the scheme on simulated four-lane jobs and compares what was programmed with pages built
// independently here. MveccPage supplies the expected page: the common BMP page with the sector
// codes laid over its spare area. The tests for this part and the 16-bit bus compare whole pages;
// the others check a failed lane, a refused page size and random bad blocks. A test runs its
// harness before reading blocks or pages back, because the BMP position depends on each lane's bad
// blocks.
constexpr unsigned long kId = 0x8E;

// The cast is unchecked, so the harness must hold a scheme derived from FlashFxBmpBase.
FlashFxBmpBase& Bmp(SchemeHarness& h) { return *static_cast<FlashFxBmpBase*>(h.Scheme()); }

// The 3.0 page with each sector's code at spare 40 + 6s (8-bit order).
Bytes MveccPage(const Geometry& g, int copy, const Entries& entries)
{
    // The header and map must be in place first, since the codes cover them. Pass 8-bit geometries
    // only: for a 16-bit bus BmpPage returns exchanged bytes, and the codes would be computed over
    // those.
    Bytes p = BmpPage(g, StandardFields(g, Reserved(g)), copy, entries);
    const std::uint32_t main = g.page_words * g.WordBytes();
    // A 2048-byte page has four sectors, with codes at spare 40, 46, 52 and 58, so the last ends
    // at byte 64.
    for (std::uint32_t s = 0; s < main / 512; ++s) {
        const auto e = monahansref::Reference(Bytes(p.begin() + 512 * s, p.begin() + 512 * (s + 1)), 1);
        std::copy(e.begin(), e.end(), p.begin() + main + 40 + 6 * s);
    }
    return p;
}

struct LaneExpect {
    const char* name;
    std::vector<std::uint32_t> bad;
    std::uint32_t lowerBmp;
    // Keys count down from the device's top block: on 2048 blocks key 0 is 2047 and key 4 is 2043.
    Entries entries;
    std::map<std::uint32_t, std::uint32_t> moved;
};

TEST(FlashFxMvecc, MapsAndPagesOnThisPart)
{
    // With 2046 bad, 2047 is marked bad too, the pair takes 2045 and 2044, and block 10 moves to
    // 2043. kRepl + b fits 10 and 20 because each has two bits set, so the top bit makes the
    // parity odd.
    const LaneExpect lanes[4] = {
        {"no_bad_blocks", {}, 2046, {{0, kBmp}, {1, kBmp}}, {}},
        // The good top block goes out with the bad one below it.
        {"bad_second", {10, 2046}, 2044, {{0, kBad}, {1, kBad}, {2, kBmp}, {3, kBmp}, {4, kRepl + 10}}, {{10, 2043}}},
        {"bad_top", {2047}, 2045, {{0, kBad}, {1, kBmp}, {2, kBmp}}, {}},
        {"blocks_10_and_20", {10, 20}, 2046, {{0, kBmp}, {1, kBmp}, {2, kRepl + 10}, {3, kRepl + 20}},
         {{10, 2045}, {20, 2044}}},
    };
    const Geometry g = Geometry::ThisPart(2048);
    SchemeHarness h(Case(kId, "this_part", g, 70, {lanes[0].bad, lanes[1].bad, lanes[2].bad, lanes[3].bad}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const LaneExpect& e = lanes[lane];
        EXPECT_EQ(Bmp(h).LowerBmpBlock(lane), e.lowerBmp) << e.name;
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, e.lowerBmp + copy, 0), MveccPage(g, copy, e.entries)),
                      -1)
                << e.name << " copy " << copy;
        for (const auto& [bad, repl] : e.moved) EXPECT_EQ(h.ProgrammedAt(lane, bad), repl) << e.name;
    }
    // 22 is the image's 70 blocks less the 48 reserved.
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, 22));
    schemetest::ExpectClean(h);
}

TEST(FlashFxMvecc, Bus16PagesAreTheLargePagesExchanged)
{
    // 256 blocks reserve 250 to 255. Lane 2 fills that area exactly: 255 and 254 out, the pair in
    // 253 and 252, replacements in 251 and 250.
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {5, 255}, {5, 9, 254}, {250}}};
    std::array<std::array<Bytes, 2>, 4> pages8;
    std::array<std::uint32_t, 4> lower{};
    {
        SchemeHarness h8(Case(kId, "large_page", Geometry::LargePage2k(256), 30, bad));
        h8.Run();
        for (int lane = 0; lane < 4; ++lane) {
            lower[lane] = Bmp(h8).LowerBmpBlock(lane);
            for (int copy = 0; copy < 2; ++copy)
                pages8[lane][copy] = tabletest::Programmed(h8, lane, lower[lane] + copy, 0);
        }
        EXPECT_EQ(pages8[0][0], MveccPage(Geometry::LargePage2k(256), 0, {{0, kBmp}, {1, kBmp}}));
        schemetest::ExpectClean(h8);
    }
    SchemeHarness h16(Case(kId, "bus16", Geometry::Bus16(256), 30, bad));
    h16.Run();
    // Reading at the 8-bit run's positions also checks that the bus width doesn't move the pair.
    for (int lane = 0; lane < 4; ++lane)
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_EQ(tabletest::Programmed(h16, lane, lower[lane] + copy, 0), PairsExchanged(pages8[lane][copy]))
                << lane << " copy " << copy;
    schemetest::ExpectClean(h16);
}

// A good top block taken out is one reserved block fewer: 45 bad user
// blocks and 2046 pass the count (46 = R - 2) but the last replacement
// would be block 1999, an image block.
TEST(FlashFxMvecc, ReplacementsNeverLeaveTheReservedArea)
{
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 10; b <= 54; ++b) bad.push_back(b);
    bad.push_back(2046);
    SchemeHarness h(Case(kId, "taken_out", Geometry::ThisPart(2048), 70, {{{}, bad, {}, {10}}}));
    h.Run();
    // The 49 is 46 bad blocks, the good 2047 taken out and the two BMP blocks, against 48
    // reserved.
    skiptest::ExpectOnlyLaneFailed(h, 0x2, "Reserved block array too small, need:49 blocks on DUT2 \n");
    EXPECT_EQ(h.ProgrammedAt(3, 10), 2045);
    schemetest::ExpectClean(h);
}

TEST(FlashFxMvecc, SmallPagesHaveNoRoomForTheCodes)
{
    SchemeHarness h(Case(kId, "small", Geometry::SmallPage512(256), 24));
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Spare area too small for the sector ECC");
    schemetest::ExpectClean(h);
}

TEST(FlashFxMvecc, RandomBadBlocksKeepTheInvariants)
{
    for (const Geometry& g : {Geometry::ThisPart(256, 6), Geometry::LargePage2k(256, 6), Geometry::Bus16(256, 6)}) {
        const std::string name = "random_" + std::to_string(g.page_words) + "_" + std::to_string(g.word_bits);
        tabletest::RandomInvariants(name, Case(kId, name, g, 24), 6);
        // Starting at 246 takes in the six reserved blocks and the four user blocks below them.
        tabletest::RandomInvariants(name + "_top", Case(kId, name, g, 24), 6, {}, {}, g.dev_blocks - 10);
    }
}

}  // namespace
