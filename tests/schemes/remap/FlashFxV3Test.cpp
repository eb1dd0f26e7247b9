// "Datalight FlashFX Pro 3.0" (0x4C): the reserved area, the BMP pair and
// page, the replacements from the top, the lanes that cannot take the
// layout and the settings it refuses, on the harness.
#include <gtest/gtest.h>

#include "FlashFxBmpBase.h"
#include "FlashFxTestUtil.h"

namespace {

using namespace flashfxtest;
using Entries = std::map<std::uint32_t, std::uint32_t>;

constexpr unsigned long kId = 0x4C;

FlashFxBmpBase& Bmp(SchemeHarness& h) { return *static_cast<FlashFxBmpBase*>(h.Scheme()); }

struct LaneExpect {
    const char* name;
    std::vector<std::uint32_t> bad;
    std::uint32_t lowerBmp;
    Entries entries;
    std::map<std::uint32_t, std::uint32_t> moved;   // bad user block -> replacement
};

// This part with 2048 blocks: R = 48, the header 0x800007D0, 0x8012 and
// 0x8030; one lane per case.
TEST(FlashFxV3, PagesAndReplacementsOnThisPart)
{
    const LaneExpect lanes[4] = {
        {"no_bad_blocks", {}, 2046, {{0, kBmp}, {1, kBmp}}, {}},
        {"bad_top", {10, 2047}, 2045, {{0, kBad}, {1, kBmp}, {2, kBmp}, {3, kRepl + 10}}, {{10, 2044}}},
        {"bad_second", {10, 2046}, 2044, {{0, kRepl + 10}, {1, kBad}, {2, kBmp}, {3, kBmp}}, {{10, 2047}}},
        {"blocks_10_and_20", {10, 20}, 2046, {{0, kBmp}, {1, kBmp}, {2, kRepl + 10}, {3, kRepl + 20}},
         {{10, 2045}, {20, 2044}}},
    };
    const Geometry g = Geometry::ThisPart(2048);
    SchemeHarness h(Case(kId, "this_part", g, 70, {lanes[0].bad, lanes[1].bad, lanes[2].bad, lanes[3].bad}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    ASSERT_EQ(Bmp(h).UbaSize(), 22u);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 24u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 22u);
    const BmpFields fields = StandardFields(g, 48);
    for (int lane = 0; lane < 4; ++lane) {
        const LaneExpect& e = lanes[lane];
        EXPECT_EQ(Bmp(h).LowerBmpBlock(lane), e.lowerBmp) << e.name;
        for (int copy = 0; copy < 2; ++copy) {
            const Bytes got = tabletest::Programmed(h, lane, e.lowerBmp + copy, 0);
            const Bytes want = BmpPage(g, fields, copy, e.entries);
            EXPECT_EQ(tabletest::FirstDiff(got, want), -1) << e.name << " copy " << copy;
            EXPECT_EQ(tabletest::Programmed(h, lane, e.lowerBmp + copy, 1), Bytes(g.PageBytes(), 0xFF)) << e.name;
        }
        for (const auto& [bad, repl] : e.moved) {
            EXPECT_EQ(h.ProgrammedAt(lane, bad), repl) << e.name;
            EXPECT_EQ(tabletest::Programmed(h, lane, repl, 5), h.ImagePage(bad, 5)) << e.name;
        }
        EXPECT_EQ(h.ProgrammedAt(lane, 22), e.lowerBmp) << e.name;
        EXPECT_EQ(h.ProgrammedAt(lane, 23), e.lowerBmp + 1) << e.name;
    }
    // The worked example's header values, read by value.
    const Bytes page = tabletest::Programmed(h, 0, 2046, 0);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(tabletest::Le32(&page[8]), 0x800007D0u);
    EXPECT_EQ(tabletest::Le16(&page[12]), 0x8012u);
    EXPECT_EQ(tabletest::Le16(&page[26]), 0x8030u);
    EXPECT_EQ(tabletest::Le16(&page[22]), 2048u);

    const auto& log = h.Host().JobLog();
    EXPECT_TRUE(skiptest::LogHas(log, "Max user data size = " + std::to_string(4320ull * 64 * 22) + " bytes"));
    EXPECT_TRUE(skiptest::LogHas(log, "RBA area bad blocks - Skt:1 Index:0"));
    EXPECT_TRUE(skiptest::LogHas(log, "RBA area bad blocks - Skt:2 Index:1"));
    for (const char* change : {"map 1 block 22 in", "map 1 block 23 in"})
        EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), change)) << change;
    schemetest::ExpectClean(h);
}

TEST(FlashFxV3, ReadBackThroughTheReplacements)
{
    // 256 blocks: R = 6, the reserved area 250-255 with 250 bad.
    SchemeHarness h(Case(kId, "read_back", Geometry::ThisPart(256), 40, {{{}, {}, {}, {3, 7, 250}}}, 0x8));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_EQ(h.ProgrammedAt(3, 3), 253);
    EXPECT_EQ(h.ProgrammedAt(3, 7), 252);
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, Bmp(h).UbaSize()));
    schemetest::ExpectClean(h);
}

// On a 16-bit bus the device holds the 8-bit part's 16-bit values: the
// pages equal those of the 2048 + 64-byte part with byte pairs exchanged.
TEST(FlashFxV3, Bus16PagesAreTheLargePagesExchanged)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {5, 255}, {5, 9, 254}, {250}}};
    std::vector<std::array<Bytes, 2>> pages8(4);
    std::array<std::uint32_t, 4> lower{};
    {
    SchemeHarness h8(Case(kId, "large_page", Geometry::LargePage2k(256), 30, bad));
    h8.Run();
    for (int lane = 0; lane < 4; ++lane) {
        lower[lane] = Bmp(h8).LowerBmpBlock(lane);
        for (int copy = 0; copy < 2; ++copy) pages8[lane][copy] = tabletest::Programmed(h8, lane, lower[lane] + copy, 0);
    }
    EXPECT_EQ(h8.Scheme()->GetSpecialBBmark(), nullptr);
    EXPECT_FALSE(h8.Scheme()->HasSpecialBBmark());
    // Lane 2 independently: 254 bad, pair 253/252, 5 and 9 from the top.
    EXPECT_EQ(pages8[2][1], BmpPage(Geometry::LargePage2k(256), StandardFields(Geometry::LargePage2k(256), 6), 1,
                                    {{0, kRepl + 5}, {1, kBad}, {2, kBmp}, {3, kBmp}, {4, kRepl + 9}}));
    schemetest::ExpectClean(h8);
    }

    SchemeHarness h16(Case(kId, "bus16", Geometry::Bus16(256), 30, bad));
    h16.Run();
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Bmp(h16).LowerBmpBlock(lane), lower[lane]) << lane;
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_EQ(tabletest::Programmed(h16, lane, lower[lane] + copy, 0), PairsExchanged(pages8[lane][copy]))
                << lane << " copy " << copy;
    }
    ASSERT_TRUE(h16.Scheme()->HasSpecialBBmark());
    const unsigned short* codes = h16.Scheme()->GetSpecialBBmark();
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(codes, codes + 7), (std::vector<unsigned short>{3, 0, 3, 0, 0, 0, 15}));
    schemetest::ExpectClean(h16);
}

struct FailCase {
    const char* name;
    std::vector<std::uint32_t> bad;
    std::string line;
};

// 128 blocks: R = 3, so a lane takes one bad block and needs the pair in
// blocks 127 and 126. A lane that cannot take the layout fails alone; its
// replacements are never looked for (two bad user blocks would run out).
TEST(FlashFxV3, LanesThatCannotTakeTheLayoutFailAlone)
{
    const FailCase cases[] = {
        {"r_minus_1_user_blocks", {5, 6}, "Reserved block array too small, need:2 blocks on DUT2 \n"},
        {"r_minus_1_mixed", {5, 126}, "Reserved block array too small, need:2 blocks on DUT2 \n"},
        {"no_pair_second_bad", {126}, "No two adjacent good blocks for the BMP in the reserved area on DUT2 \n"},
        {"no_pair_top_bad", {127}, "No two adjacent good blocks for the BMP in the reserved area on DUT2 \n"},
    };
    for (const FailCase& c : cases) {
        SchemeHarness h(Case(kId, c.name, Geometry::ThisPart(128), 8, {{{}, c.bad, {}, {3}}}));
        h.Run();
        skiptest::ExpectOnlyLaneFailed(h, 0x2, c.line);
        EXPECT_EQ(h.ProgrammedAt(3, 3), 125) << c.name;
        schemetest::ExpectClean(h);
    }
    // Every lane failing ends the detection.
    SchemeHarness h(Case(kId, "all_fail", Geometry::ThisPart(128), 8, {{{126}, {127}, {5, 6}, {4, 126}}}));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

struct RefusedCase {
    const char* name;
    Geometry geo;
    std::uint32_t image;
    const char* text;
};

TEST(FlashFxV3, InitializeRefusesLayoutsThatDoNotFit)
{
    const RefusedCase cases[] = {
        {"image_past_device", Geometry::ThisPart(128), 129, "Image blks exceed device blks"},
        // UBA size = image - R would wrap.
        {"image_below_reserved", Geometry::ThisPart(128), 2, "Image blks below reserved blks"},
        // Under 128 blocks R is below 3: no room for the pair and a block.
        {"reserved_below_three", Geometry::ThisPart(127), 8, "Reserved blks too few for the BMP blocks"},
        // 512-byte pages hold 120 entries; 5163 blocks give R = 121.
        {"reserved_past_map", Geometry::SmallPage512(5163), 200, "Reserved blks exceed the block map"},
    };
    for (const RefusedCase& c : cases) {
        SchemeHarness h(Case(kId, c.name, c.geo, c.image));
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << c.name;
        EXPECT_EQ(e.text, c.text) << c.name;
        schemetest::ExpectClean(h);
    }
    // The largest reserved area the 512-byte map holds.
    SchemeHarness h(Case(kId, "reserved_fills_map", Geometry::SmallPage512(5162), 200));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Bmp(h).UbaSize(), 200u - 120u);
    schemetest::ExpectClean(h);
}

// The host without memory: the mark array (16-bit bus) and the map scratch
// end the job instead of a null array reaching the engine or the build.
TEST(FlashFxV3, HostMemoryRefusalsEndTheJob)
{
    {
        SchemeHarness h(Case(kId, "mark_array", Geometry::Bus16(256), 24));
        h.Construct();
        h.Host().FailAllocFrom(1);
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "No enough memory allocated");
        h.Host().FailAllocFrom(0);
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(Case(kId, "map", Geometry::ThisPart(256), 24));
    h.Construct();
    h.Initialize();
    h.Host().FailAllocFrom(1);
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Detect(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Malloc is not successful.");
    h.Host().FailAllocFrom(0);
    schemetest::ExpectClean(h);
}

TEST(FlashFxV3, InsertParityBitFollowsTheBitCount)
{
    SchemeHarness h(Case(kId, "parity", Geometry::ThisPart(128), 8));
    h.Construct();
    FlashFxBmpBase& s = Bmp(h);
    for (std::uint32_t v : {0u, 1u, 3u, 0x7D0u, 0x30u, 0x12u, 0xFFFFu, 0x12345678u, 0xFFFFFFFFu}) {
        for (int pos : {0, 7, 15, 31}) {
            for (int type : {0, 1, 2}) {
                unsigned long wide = v;
                s.InsertParityBit(wide, type, pos);
                const unsigned ones = __builtin_popcount(static_cast<std::uint32_t>(wide));
                EXPECT_EQ(ones % 2, type == 1 ? 1u : 0u) << v << " " << pos << " " << type;
                EXPECT_EQ(wide & ~(1ul << pos), v & ~(1u << pos)) << v << " " << pos;
                if (pos > 15) continue;
                unsigned short narrow = static_cast<unsigned short>(v);
                s.InsertParityBit(narrow, type, pos);
                EXPECT_EQ(__builtin_popcount(narrow) % 2, type == 1 ? 1 : 0) << v << " " << pos << " " << type;
            }
        }
    }
    for (int pos : {-1, 16}) {
        unsigned short narrow = 0;
        const sim::HostError e = skiptest::HostErrorOf([&] { s.InsertParityBit(narrow, 1, pos); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "parity bit location invalid");
    }
    for (int pos : {-1, 32}) {
        unsigned long wide = 0;
        const sim::HostError e = skiptest::HostErrorOf([&] { s.InsertParityBit(wide, 1, pos); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "parity bit location invalid");
    }
    schemetest::ExpectClean(h);
}

TEST(FlashFxV3, BmpCopyOutsideThePairIsAnAssertion)
{
    SchemeHarness h(Case(kId, "copy_assert", Geometry::ThisPart(128), 8));
    h.Construct();
    h.Initialize();
    h.Detect();
    const sim::HostError e = skiptest::HostErrorOf([&] { tabletest::PageFor(h, 0, Bmp(h).UbaSize() + 2, 0); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "assert failed: bmp_copy<2 && bmp_copy>=0");
    schemetest::ExpectClean(h);
}

// Random lists, some clustered at the device's top, up to one more than the
// scheme's R, on each geometry it serves.
TEST(FlashFxV3, RandomBadBlocksKeepTheInvariants)
{
    const Geometry geos[] = {Geometry::ThisPart(256, 6), Geometry::LargePage2k(256, 6),
                             Geometry::SmallPage512(256, 6), Geometry::Bus16(256, 6)};
    for (const Geometry& g : geos) {
        const std::string name = "random_" + std::to_string(g.page_words) + "_" + std::to_string(g.word_bits);
        tabletest::RandomInvariants(name, Case(kId, name, g, 24), 6);
        tabletest::RandomInvariants(name + "_top", Case(kId, name, g, 24), 6, {}, {}, g.dev_blocks - 10);
    }
}

}  // namespace
