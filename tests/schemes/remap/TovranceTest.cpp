// "TOVRANCE": the reserve below the two map blocks, replacements from its
// top down, the map page in page 0 of both top blocks with its 3-byte code,
// the code itself, refused devices and the socket checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "LayoutTestUtil.h"
#include "RemapTestUtil.h"
#include "SkipTestUtil.h"
#include "TableTestUtil.h"
#include "TovranceEcc.h"

namespace {

using remaptest::Bytes;
using schemetest::Geometry;
using schemetest::SchemeHarness;
using skiptest::BadLists;

constexpr skiptest::CaseFor Case{0xDA};

// Small pages and two a block keep the 2048-block jobs short.
Geometry Tov(std::uint32_t blocks = 2048) { return {blocks, 2, 512, 16, 8, 40}; }

// The code by a direct parity loop: pair j from address bit (3 + j) mod 12
// of A = 8 x byte + bit, complemented P0 in bit 2j, P1 in bit 2j + 1.
Bytes ReferenceCode(const std::uint8_t* d)
{
    std::uint32_t v = 0;
    for (unsigned j = 0; j < 12; ++j) {
        const unsigned a = (3 + j) % 12;
        unsigned p0 = 0, p1 = 0;
        for (unsigned i = 0; i < 512; ++i)
            for (unsigned k = 0; k < 8; ++k) {
                const unsigned bit = (d[i] >> k) & 1u;
                (((8 * i + k) >> a) & 1u ? p1 : p0) ^= bit;
            }
        v |= ((p0 ^ 1u) << (2 * j)) | ((p1 ^ 1u) << (2 * j + 1));
    }
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

Bytes Code(const Bytes& s)
{
    Bytes c(3);
    codes::TovranceHamming24(s.data(), c.data());
    return c;
}

TEST(TovranceCode, KnownAnswersAndRandomSectors)
{
    Bytes one(512, 0);
    one[1] = 0x01;
    EXPECT_EQ(Code(one), (Bytes{0xA9, 0xAA, 0xAA}));
    EXPECT_EQ(ReferenceCode(one.data()), (Bytes{0xA9, 0xAA, 0xAA}));
    EXPECT_EQ(Code(Bytes(512, 0x00)), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Code(Bytes(512, 0xFF)), (Bytes{0xFF, 0xFF, 0xFF}));
    std::mt19937 rng(11);
    for (int n = 0; n < 10; ++n) {
        Bytes s(512);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(Code(s), ReferenceCode(s.data())) << n;
    }
}

// The map page from the rule alone (list ascending).
Bytes ExpectedBmp(const Geometry& g, const std::vector<std::uint32_t>& bad)
{
    const std::uint32_t n = g.dev_blocks;
    const std::uint32_t start = n - 20 * (n / 1024) - 2;
    Bytes page(g.PageBytes(), 0xFF);
    std::map<std::uint32_t, std::uint32_t> repl;
    std::int64_t cand = n - 3;
    std::uint32_t consumed = 0;
    for (std::uint32_t b : bad) {
        if (b >= start) break;
        while (std::find(bad.begin(), bad.end(), cand) != bad.end()) {
            ++consumed;
            --cand;
        }
        repl[b] = static_cast<std::uint32_t>(cand--);
        ++consumed;
    }
    page[0] = 0x81;
    page[1] = 0x7E;
    tabletest::SetLe16(page, 2, consumed);
    std::size_t at = 4;
    for (std::uint32_t b : bad) {
        if (b >= n - 2) continue;
        tabletest::SetLe16(page, at, b);
        tabletest::SetLe16(page, at + 2, repl.count(b) ? repl[b] : 0);
        at += 4;
    }
    const Bytes code = ReferenceCode(page.data());
    std::copy(code.begin(), code.end(), page.begin() + 512 + 6);
    return page;
}

TEST(Tovrance, MapPagesLayoutAndSelection)
{
    const Geometry g = Tov();
    const BadLists bad = {{{100}, {100, 200, 2045}, {}, {5, 2006, 2044}}};
    SchemeHarness h(Case("layout", g, 2048, bad));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    EXPECT_EQ(h.Host().BlockSelectGet(1, 2006), 0);
    EXPECT_EQ(h.Host().BlockSelectGet(1, 2045), 0);
    EXPECT_EQ(h.Host().BlockSelectGet(1, 2046), 1);
    for (int lane = 0; lane < 4; ++lane) {
        const Bytes want = ExpectedBmp(g, bad[static_cast<std::size_t>(lane)]);
        for (std::uint32_t b : {2046u, 2047u}) {
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, b, 0), want), -1) << lane << " " << b;
            EXPECT_EQ(tabletest::Programmed(h, lane, b, 1), h.ImagePage(b, 1)) << lane;
        }
        EXPECT_EQ(h.ProgrammedAt(lane, 2005), 2005);
        EXPECT_EQ(h.ProgrammedAt(lane, 2006), -1);
    }
    const Bytes lane0 = tabletest::Programmed(h, 0, 2046, 0);
    EXPECT_EQ(Bytes(lane0.begin(), lane0.begin() + 9), (Bytes{0x81, 0x7E, 0x01, 0x00, 0x64, 0x00, 0xFD, 0x07, 0xFF}));
    EXPECT_EQ(h.ProgrammedAt(0, 100), 2045);
    EXPECT_EQ(h.ProgrammedAt(1, 100), 2044);
    EXPECT_EQ(h.ProgrammedAt(1, 200), 2043);
    const Bytes lane1 = tabletest::Programmed(h, 1, 2046, 0);
    EXPECT_EQ(tabletest::Le16(&lane1[2]), 3u);
    EXPECT_EQ(tabletest::Le16(&lane1[14]), 0u);   // 2045 carries no replacement
    schemetest::ExpectClean(h);
}

TEST(Tovrance, SmallerDeviceReserve)
{
    SchemeHarness h(Case("n1024", Tov(1024), 1024, {{{3}, {}, {}, {}}}));
    h.Run();
    EXPECT_EQ(h.ProgrammedAt(0, 3), 1021);
    EXPECT_EQ(h.Host().BlockSelectGet(1, 1002), 0);
    EXPECT_EQ(h.Host().BlockSelectGet(1, 1001), 1);
    schemetest::ExpectClean(h);
}

TEST(Tovrance, BadMapBlockFailsTheLane)
{
    remaptest::ExpectDetectionFails(Case("bmp_bad", Tov(), 2048, {{{}, {}, {2047}, {}}}), 0x4,
                                    "Not enough blocks for bad block table area 2047 on DUT2 \n");
}

TEST(Tovrance, RefusedDevices)
{
    struct Refused {
        const char* name;
        Geometry geo;
        std::uint32_t image;
        const char* text;
    };
    for (const Refused& r : {Refused{"two_blocks", Tov(2), 1, "RBA area exceeds device size."},
                             Refused{"image_past_device", Tov(), 2049, "Image blks exceed device blks"}}) {
        remaptest::ExpectRefused(Case(r.name, r.geo, r.image), r.text);
    }
}

}  // namespace
