// "RBAKJT25": user block b on b + 1, replacements from the top of the
// reserve at 1984, the map page on physical block 0 as logical 1976, the
// refused geometries and the socket checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "LayoutTestUtil.h"
#include "RemapTestUtil.h"
#include "SkipTestUtil.h"
#include "TableTestUtil.h"
#include "VeldoTestUtil.h"

namespace {

using remaptest::Bytes;
using schemetest::Geometry;
using schemetest::SchemeHarness;
using skiptest::BadLists;

constexpr skiptest::CaseFor Case{0x113};

// 2048 blocks of two 2048 + 64-byte pages keep the jobs short.
Geometry Kjt(std::uint32_t blocks = 2048) { return {blocks, 2, 2048, 64, 8, 64}; }

// The map page from the rule alone: entries for listed blocks below 1984
// in list order, each on the next good block from the top.
Bytes ExpectedBmp(const std::vector<std::uint32_t>& bad)
{
    Bytes page(2112, 0x00);
    std::int64_t cand = 2047;
    std::uint32_t count = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    for (std::uint32_t b : bad) {
        if (b >= 1984) continue;
        ++count;
        while (std::find(bad.begin(), bad.end(), cand) != bad.end()) {
            ++count;
            --cand;
        }
        entries.emplace_back(b, static_cast<std::uint32_t>(cand--));
    }
    tabletest::SetLe32(page, 0, 0x8192A5A7);
    tabletest::SetLe32(page, 4, count);
    tabletest::SetLe32(page, 8, static_cast<std::uint32_t>(cand));
    for (std::size_t e = 0; e < entries.size(); ++e) {
        tabletest::SetLe32(page, 12 + 8 * e, entries[e].first);
        tabletest::SetLe32(page, 16 + 8 * e, entries[e].second);
    }
    std::fill(page.begin() + 2048, page.end(), 0xFF);
    for (std::uint32_t s = 0; s < 4; ++s) {
        const Bytes code = remaptest::ReferenceSectorCode(page.data() + 512 * s);
        std::copy(code.begin(), code.end(), page.begin() + 2048 + 16 * s + 9);
    }
    return page;
}

TEST(RbaKjt25, MapPageAndLayout)
{
    // Listed in the order the scan finds them.
    const BadLists bad = {{{}, {5, 2046, 2047}, {100, 1990, 2047}, {7, 8, 1500}}};
    SchemeHarness h(Case("layout", Kjt(), 1984, bad));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    for (int lane = 0; lane < 4; ++lane) {
        const auto& lb = bad[static_cast<std::size_t>(lane)];
        const Bytes want = ExpectedBmp(lb);
        EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, 0, 0), want), -1) << lane;
        EXPECT_TRUE(tabletest::Programmed(h, lane, 0, 1).empty()) << lane;
        EXPECT_EQ(h.ProgrammedAt(lane, 1976), 0);
        EXPECT_EQ(h.ProgrammedAt(lane, 0), 1);
        EXPECT_EQ(h.ProgrammedAt(lane, 1983), 1984);
        EXPECT_EQ(h.ProgrammedAt(lane, 1975), 1976);
        for (std::size_t e = 0; 12 + 8 * e < 2048 && tabletest::Le32(&want[12 + 8 * e]) != 0; ++e) {
            const std::uint32_t b = tabletest::Le32(&want[12 + 8 * e]);
            EXPECT_EQ(h.ProgrammedAt(lane, b - 1), tabletest::Le32(&want[16 + 8 * e])) << lane << " " << b;
        }
    }
    // Lane 1: 5 on 2045 after two bad reserve blocks, next free 2044.
    const Bytes lane1 = tabletest::Programmed(h, 1, 0, 0);
    EXPECT_EQ(Bytes(lane1.begin(), lane1.begin() + 20),
              (Bytes{0xA7, 0xA5, 0x92, 0x81, 3, 0, 0, 0, 0xFC, 0x07, 0, 0, 5, 0, 0, 0, 0xFD, 0x07, 0, 0}));
    schemetest::ExpectClean(h);
}

struct LaneFail {
    const char* name;
    std::vector<std::uint32_t> bad;
    const char* line;
};

TEST(RbaKjt25, UnusableBlocksFailTheirLane)
{
    // The reserve's 63 top blocks bad: user block 10 takes 1984, the block
    // of logical 1983.
    std::vector<std::uint32_t> many;
    for (std::uint32_t b = 1985; b < 2048; ++b) many.push_back(b);
    many.push_back(10);
    for (const LaneFail& f : {LaneFail{"block0", {0}, "Block 0 is bad on Skt3"},
                              LaneFail{"last_on_bad", {1984}, "Block 1984 for logical block 1983 unusable on DUT3 \n"},
                              LaneFail{"last_shared", many, "Block 1984 for logical block 1983 unusable on DUT3 \n"}}) {
        remaptest::ExpectDetectionFails(Case(f.name, Kjt(), 1984, {{{}, f.bad, {}, {}}}), 0x2, f.line);
    }
}

TEST(RbaKjt25, RefusedGeometries)
{
    struct Refused {
        const char* name;
        Geometry geo;
        std::uint32_t image;
        const char* text;
    };
    for (const Refused& r :
         {Refused{"this_part", Geometry::ThisPart(2048, 20), 8,
                  "Page layout not supported: 2048 main bytes and 64 spare bytes needed."},
          Refused{"no_reserve", Kjt(1984), 8, "RBA area exceeds device size."},
          Refused{"small", Kjt(1000), 8, "RBA area exceeds device size."},
          Refused{"image_past_device", Kjt(), 2049, "Image blks exceed device blks"}}) {
        remaptest::ExpectRefused(Case(r.name, r.geo, r.image), r.text);
    }
}

}  // namespace
