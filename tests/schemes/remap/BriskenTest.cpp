// "Brisken NAND": the 3-byte Hamming code against a direct parity loop,
// the five table blocks byte for byte (block maps, bad-block tables, the
// NFI block, their tags and sector codes), the replacements from the
// bottom of the reserve, the selection, the mark array, the refused
// settings and random invariants on large, small and 16-bit pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "BBMgr_Brisken_NAND.h"
#include "Hamming3Byte.h"
#include "BootTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using skiptest::HostErrorOf;
using skiptest::MakeCase;
using Bytes = std::vector<std::uint8_t>;
using Code = std::array<std::uint8_t, 3>;

constexpr unsigned long kBrisken = 0xAE;
constexpr const char* kTags[5] = {"m1Bb", "bB0m", "t1Bb", "bB0t", "fN0i"};

// The code by its definition: width 1 addresses bit k of byte i as 8i + k,
// width 2 bit k of word m (byte 2m high) as 16m + k.
Code ReferenceCode(const std::uint8_t* sector, int width)
{
    std::uint32_t p0 = 0, p1 = 0;
    for (std::uint32_t i = 0; i < 512; ++i)
        for (std::uint32_t k = 0; k < 8; ++k) {
            if (!((sector[i] >> k) & 1)) continue;
            const std::uint32_t addr = width == 1 ? 8 * i + k : 16 * (i / 2) + (i % 2 ? k : 8 + k);
            for (std::uint32_t a = 0; a < 12; ++a) ((addr >> a) & 1 ? p1 : p0) ^= 1u << a;
        }
    return {static_cast<std::uint8_t>(p0), static_cast<std::uint8_t>(p1),
            static_cast<std::uint8_t>(((p0 >> 8) & 0xF) | (((p1 >> 8) & 0xF) << 4))};
}

Code CodeOf(const Bytes& sector, int width)
{
    Code c{};
    EXPECT_TRUE(codes::ECC_Hamming_3BYTE(sector.data(), c.data(), static_cast<unsigned char>(width)));
    return c;
}

TEST(BriskenCode, KnownAnswersAndTheDirectParityLoop)
{
    for (int width : {1, 2}) {
        EXPECT_EQ(CodeOf(Bytes(512, 0), width), (Code{0, 0, 0})) << width;
        EXPECT_EQ(CodeOf(Bytes(512, 0xFF), width), (Code{0, 0, 0})) << width;
    }
    // One bit at address A: code[1] = A's low byte, code[0] its complement,
    // code[2] = A's bits 8..11 times 16 plus their complement.
    Bytes one(512, 0);
    one[0] = 1;
    EXPECT_EQ(CodeOf(one, 1), (Code{0xFF, 0x00, 0x0F}));
    one[0] = 0;
    one[1] = 1;   // word 0's bit 0 on a 16-bit bus
    EXPECT_EQ(CodeOf(one, 2), (Code{0xFF, 0x00, 0x0F}));
    for (std::uint32_t addr : {1u, 0x123u, 0xABCu, 4095u}) {
        Bytes s(512, 0);
        s[addr / 8] = static_cast<std::uint8_t>(1u << (addr % 8));
        const std::uint8_t lo = static_cast<std::uint8_t>(addr), hi = static_cast<std::uint8_t>(addr >> 8);
        EXPECT_EQ(CodeOf(s, 1), (Code{static_cast<std::uint8_t>(~lo), lo, static_cast<std::uint8_t>((hi << 4) | (~hi & 0xF))}))
            << addr;
    }
    std::mt19937 rng(115);
    for (int n = 0; n < 30; ++n) {
        Bytes s(512);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
        for (int width : {1, 2}) EXPECT_EQ(CodeOf(s, width), ReferenceCode(s.data(), width)) << n << " " << width;
    }
    Code c{1, 2, 3};
    EXPECT_FALSE(codes::ECC_Hamming_3BYTE(one.data(), c.data(), 4));
    EXPECT_EQ(c, (Code{1, 2, 3}));
}

// ---- the table blocks ----

struct Layout {
    std::uint32_t n, m, mainBytes, spareBytes, wordBytes;
    std::uint32_t BbtPages() const { return (n + 4 * mainBytes - 1) / (4 * mainBytes); }
    std::uint32_t BbmPages() const
    {
        std::uint32_t p = (2 * n + mainBytes - 1) / mainBytes;
        return p + (p < 1024 && mainBytes / wordBytes > 512 ? 1 : 0);
    }
};

Layout LayoutOf(const Geometry& g)
{
    return {g.dev_blocks, g.blk_bad_max, g.page_words * g.WordBytes(), g.spare_words * g.WordBytes(), g.WordBytes()};
}

// The d-th good block from the top.
std::uint32_t FromTop(const std::vector<std::uint32_t>& bad, std::uint32_t n, std::uint32_t d)
{
    for (std::uint32_t b = n; b-- > 0;)
        if (!skiptest::Contains(bad, b) && --d == 0) return b;
    return 0;
}

// Replacements: the j-th listed user block (ascending) gets the (j + 1)-th
// good block from N - M - 5 upwards.
std::map<std::uint32_t, std::uint32_t> Replacements(std::vector<std::uint32_t> bad, const Layout& l)
{
    std::sort(bad.begin(), bad.end());
    std::map<std::uint32_t, std::uint32_t> out;
    std::uint32_t next = l.n - l.m - 5;
    for (std::uint32_t b : bad) {
        if (b > l.n - l.m - 6) continue;
        while (skiptest::Contains(bad, next)) ++next;
        out[b] = next++;
    }
    return out;
}

// Sector codes, spare byte 1 and the tag as the table pages carry them.
void FinishTablePage(Bytes& page, const Layout& l, std::uint32_t pageIndex, std::uint32_t d)
{
    const std::uint32_t sectors = l.mainBytes / 512;
    auto put = [&](std::uint32_t at, std::uint8_t v) {
        if (at < l.spareBytes) page[l.mainBytes + at] = v;
    };
    if (l.wordBytes == 1) {
        for (std::uint32_t s = 0; s < sectors; ++s) {
            const Code c = ReferenceCode(page.data() + 512 * s, 1);
            for (std::uint32_t k = 0; k < 3; ++k) put(40 + 3 * s + k, c[k]);
        }
    } else {
        for (std::uint32_t j = 0; 2 * j + 1 < sectors; ++j) {
            const Code e = ReferenceCode(page.data() + 1024 * j, 2), f = ReferenceCode(page.data() + 1024 * j + 512, 2);
            const std::uint8_t order[6] = {e[1], e[0], f[0], e[2], f[2], f[1]};
            for (std::uint32_t k = 0; k < 6; ++k) put(40 + 6 * j + k, order[k]);
        }
    }
    if (pageIndex == 0) {
        page[l.mainBytes + 1] = 0;
        std::copy(kTags[d - 1], kTags[d - 1] + 4, page.end() - 4);
    }
}

// Page `p` of a lane's table of kind d (1, 2: map; 3 to 5: bad-block table).
Bytes ExpectedTablePage(const std::vector<std::uint32_t>& bad, const Layout& l, std::uint32_t d, std::uint32_t p,
                        std::uint32_t pagesPerBlock)
{
    Bytes page(l.mainBytes + l.spareBytes, 0xFF);
    const bool map = d <= 2;
    if (p >= (map ? l.BbmPages() : l.BbtPages())) return page;   // blank
    if (map) {
        for (auto [b, r] : Replacements(bad, l)) {
            if (2 * b / l.mainBytes != p) continue;
            const std::uint32_t at = (2 * b) % l.mainBytes, entry = r - (l.n - l.m - 5);
            page[at] = static_cast<std::uint8_t>(l.wordBytes == 1 ? entry : entry >> 8);
            page[at + 1] = static_cast<std::uint8_t>(l.wordBytes == 1 ? entry >> 8 : entry);
        }
    } else {
        for (std::uint32_t b : bad) {
            if (b / (4 * l.mainBytes) != p) continue;
            if (l.wordBytes == 1) {
                page[(b / 4) % l.mainBytes] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
            } else {
                // Cell b of the 16-bit word b / 8, high byte first.
                const std::uint32_t at = ((b / 4) % l.mainBytes) & ~1u, bit = 2 * (b % 8);
                page[at + (bit >= 8 ? 0 : 1)] &= static_cast<std::uint8_t>(~(3u << (bit % 8)));
            }
        }
    }
    (void)pagesPerBlock;
    FinishTablePage(page, l, p, d);
    return page;
}

// Every lane's five table blocks and user blocks against the layout.
void ExpectBriskenLayout(SchemeHarness& h)
{
    const SchemeCase& c = h.Case();
    const Geometry& g = c.geo;
    const Layout l = LayoutOf(g);
    const std::uint32_t b = c.imageBlocks - g.blk_bad_max;
    for (int lane = 0; lane < 4; ++lane) {
        if (!(h.Host().LanesInJob() & (1u << lane))) continue;
        const auto& bad = c.bad[static_cast<std::size_t>(lane)];
        const auto repl = Replacements(bad, l);
        for (std::uint32_t d = 1; d <= 5; ++d) {
            const std::uint32_t phys = FromTop(bad, g.dev_blocks, 6 - d);
            ASSERT_EQ(h.ProgrammedAt(lane, b - d), phys) << "lane " << lane << " table " << d;
            for (std::uint32_t p = 0; p < g.pages_per_blk; ++p)
                ASSERT_EQ(h.DevicePage(lane, phys, p), ExpectedTablePage(bad, l, d, p, g.pages_per_blk))
                    << "lane " << lane << " table " << d << " page " << p;
        }
        for (std::uint32_t k = 0; k + 5 < b; ++k) {
            auto it = repl.find(k);
            const std::uint32_t phys = it == repl.end() ? k : it->second;
            ASSERT_EQ(h.ProgrammedAt(lane, k), phys) << "lane " << lane << " logical " << k;
            for (std::uint32_t p = 0; p < g.pages_per_blk; p += g.pages_per_blk - 1)
                ASSERT_EQ(h.DevicePage(lane, phys, p), h.ImagePage(k, p));
        }
    }
}

Geometry Short(Geometry g, std::uint32_t pages = 4)
{
    g.pages_per_blk = pages;
    return g;
}

struct TableCase {
    const char* name;
    Geometry geo;
    std::uint32_t image;
    BadLists bad;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

const TableCase kTableCases[] = {
    {"no_bad_blocks_this_part", Short(Geometry::ThisPart(64, 8)), 64, {}},
    // 100 on lane 1 alone: replaced by N - M - 5, entry 0, cell 00.
    {"bad_100_large_page", Short(Geometry::LargePage2k(160, 8)), 160, {{{}, {100}, {}, {}}}},
    // A bad block in the reserve is passed over; the top block bad moves
    // every table block down by one.
    {"reserve_and_top_bad", Short(Geometry::LargePage2k(160, 8)), 160, {{{3, 148, 150}, {159}, {147, 157}, {10, 20, 30}}}},
    // 2N not a multiple of the main area: the last map page holds entries.
    {"small_page_map_rounded_up", Short(Geometry::SmallPage512(300, 8)), 300, {{{260}, {270, 5}, {}, {286}}}},
    {"bus16", Short(Geometry::Bus16(128, 8)), 128, {{{9, 100}, {}, {17, 127}, {1, 2, 3, 4}}}},
    // This part's full device: two map pages (the extra one blank), one table page.
    {"this_part_2048", Short(Geometry::ThisPart(2048, 40), 2), 2048, {{{2047}, {1000}, {2040, 2041}, {}}}},
};

class BriskenTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(BriskenTables, FiveTableBlocksAndTheReplacements)
{
    const TableCase& tc = GetParam();
    SchemeHarness h(MakeCase(tc.name, kBrisken, tc.geo, tc.image, tc.bad));
    h.Run();
    const std::uint32_t b = tc.image - tc.geo.blk_bad_max;
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), b);
    ExpectBriskenLayout(h);
    // Table blocks in, the top M blocks out of programming and into erasure.
    const auto& changes = h.Host().SelectionChanges();
    EXPECT_TRUE(skiptest::ChangeMade(changes, "map 1 block " + std::to_string(b - 5) + " in"));
    EXPECT_TRUE(skiptest::ChangeMade(changes, "map 0 block " + std::to_string(tc.geo.dev_blocks - 1) + " in"));
    EXPECT_TRUE(skiptest::ChangeMade(changes, "map 1 block " + std::to_string(tc.geo.dev_blocks - tc.geo.blk_bad_max) + " out"));
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, BriskenTables, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<TableCase>& i) { return i.param.name; });

TEST(Brisken, WorkedExamples)
{
    const Geometry g = Short(Geometry::LargePage2k(160, 8));
    SchemeHarness h(MakeCase("worked", kBrisken, g, 160, {{{}, {100}, {}, {159}}}));
    h.Run();
    // 100 -> N - M - 5 = 147 on lane 1 only; map entry 0 at byte 200, cell 00.
    EXPECT_EQ(h.Translate(100)[1], 147u);
    EXPECT_EQ(h.Translate(100)[0], 100u);
    const Bytes map = h.DevicePage(1, 155, 0);
    EXPECT_EQ(map[200], 0);
    EXPECT_EQ(map[201], 0);
    EXPECT_EQ(std::count(map.begin(), map.begin() + 2048, 0xFF), 2046);
    const Bytes bbt = h.DevicePage(1, 159, 0);
    EXPECT_EQ(bbt[25], 0xFC);   // block 100: byte 25, bits 0-1
    EXPECT_EQ(Bytes(bbt.end() - 4, bbt.end()), Bytes({'f', 'N', '0', 'i'}));
    // No bad blocks: NFI on N - 1 down to BBM1 on N - 5; the top block
    // bad: NFI on N - 2.
    for (std::uint32_t d = 1; d <= 5; ++d) {
        EXPECT_EQ(h.Translate(152 - d)[0], 160 - (6 - d));
        EXPECT_EQ(h.Translate(152 - d)[3], 159 - (6 - d));
    }
    schemetest::ExpectClean(h);
}

TEST(Brisken, ImageSmallerThanTheDevice)
{
    // I = 40, M = 8: user 0..26, tables 27..31; 32..39 out of programming,
    // on their own number.
    SchemeHarness h(MakeCase("short_image", kBrisken, Short(Geometry::LargePage2k(160, 8)), 40, {{{5}, {}, {}, {}}}));
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 40u);
    for (std::uint32_t k = 32; k < 40; ++k) {
        EXPECT_FALSE(h.Host().IsSelected(1, k)) << k;
        EXPECT_EQ(h.Translate(k), (std::array<unsigned long, 4>{k, k, k, k}));
        EXPECT_EQ(h.ProgrammedAt(0, k), -1);
    }
    EXPECT_EQ(h.Translate(5)[0], 147u);
    EXPECT_EQ(h.ProgrammedAt(0, 31), 155);
    ExpectBriskenLayout(h);
    schemetest::ExpectClean(h);
}

struct MarkCase {
    const char* name;
    Geometry geo;
    std::vector<std::pair<std::string, unsigned long>> settings;
    std::map<int, unsigned short> codes;   // nonzero entries besides 63 = 15
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class BriskenMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(BriskenMarks, ArrayFromTheThreeSettings)
{
    const MarkCase& mc = GetParam();
    SchemeCase c = MakeCase(mc.name, kBrisken, mc.geo, mc.geo.dev_blocks);
    c.settings = mc.settings;
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    const unsigned short* codes = h.Scheme()->GetSpecialBBmark();
    ASSERT_NE(codes, nullptr);
    for (int i = 0; i < 64; ++i) {
        auto it = mc.codes.find(i);
        EXPECT_EQ(codes[i], i == 63 ? 15 : it == mc.codes.end() ? 0 : it->second) << "entry " << i;
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BriskenMarks,
    ::testing::Values(
        MarkCase{"bus8_large", Short(Geometry::LargePage2k(64, 8)), {}, {{0, 3}}},
        MarkCase{"bus8_small", Short(Geometry::SmallPage512(64, 8)), {}, {{0, 3}, {5, 3}}},
        MarkCase{"bus8_offset_without_valid", Short(Geometry::ThisPart(64, 8)), {{"Bad Block Marker Offset", 7}}, {{0, 3}}},
        MarkCase{"bus8_offset_62", Short(Geometry::ThisPart(64, 8)),
                 {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 62}}, {{0, 3}, {62, 3}}},
        MarkCase{"bus16", Short(Geometry::Bus16(64, 8)), {}, {{0, 1}}},
        MarkCase{"bus16_small", Short(Geometry{64, 4, 256, 8, 16, 8}), {}, {{0, 1}, {5, 1}}},
        MarkCase{"bus16_offset", Short(Geometry::Bus16(64, 8)), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 6}},
                 {{0, 1}, {6, 1}}},
        MarkCase{"bus16_offset_mask1", Short(Geometry{64, 4, 256, 8, 16, 8}),
                 {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 6}, {"Bad Block Mark Masks", 1}},
                 {{0, 3}, {5, 3}, {6, 3}}},
        MarkCase{"bus16_offset_mask2", Short(Geometry::Bus16(64, 8)),
                 {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 6}, {"Bad Block Mark Masks", 2}},
                 {{0, 5}, {6, 5}}}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return i.param.name; });

struct Refused {
    const char* name;
    Geometry geo;
    std::uint32_t image;
    std::vector<std::pair<std::string, unsigned long>> settings;
    const char* text;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class BriskenRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(BriskenRefused, InitializeRaises553)
{
    const Refused& r = GetParam();
    SchemeCase c = MakeCase(r.name, kBrisken, r.geo, r.image);
    c.settings = r.settings;
    boottest::ExpectInitializeRefused(c, r.text, "bbm\\BBMgr_Brisken_NAND");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BriskenRefused,
    ::testing::Values(
        Refused{"image_past_device", Short(Geometry::LargePage2k(64, 8)), 65, {}, "Image blks exceed device blks"},
        // B - 5 must leave a user block: I > M + 5.
        Refused{"image_of_m_plus_5", Short(Geometry::LargePage2k(64, 8)), 13, {}, "Image blks too few for the table blocks"},
        Refused{"image_of_m", Short(Geometry::LargePage2k(64, 8)), 8, {}, "Image blks too few for the table blocks"},
        // The offset must lie before the end code.
        Refused{"offset_63", Short(Geometry::ThisPart(64, 8)), 64,
                {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
                "Unexpected setting for Bad Block Marker Offset"},
        Refused{"offset_200", Short(Geometry::ThisPart(64, 8)), 64,
                {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 200}},
                "Unexpected setting for Bad Block Marker Offset"}),
    [](const ::testing::TestParamInfo<Refused>& i) { return i.param.name; });

TEST(Brisken, MapOverOneBlockRaises553AtPowerUp)
{
    SchemeHarness h(MakeCase("big", kBrisken, Short(Geometry::SmallPage512(8193, 8), 2), 20));
    h.Construct();
    h.Initialize();
    const sim::HostError e = HostErrorOf([&] { h.Detect(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "BBM table is larger than one block");
    schemetest::ExpectClean(h);
}

TEST(Brisken, FailedMarkArrayAllocationRaises553AndLeaksNothing)
{
    const auto own = boottest::AllocationFailures(MakeCase("alloc", kBrisken, Short(Geometry::LargePage2k(64, 8)), 64),
                                                  "bbm\\BBMgr_Brisken_NAND");
    EXPECT_EQ(own, std::vector<std::string>{"553: No enough memory allocated"});
}

TEST(Brisken, NoSocketLeftStillCommitsAndBuildsNoTable)
{
    SchemeHarness h(MakeCase("block0", kBrisken, Short(Geometry::LargePage2k(64, 8)), 64, {{{0}, {}, {}, {}}}, 0x1));
    h.Construct();
    h.Initialize();
    const unsigned long commits = h.Host().Commits();
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().Commits(), commits + 1);
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Block 0 is bad on Skt4"));
    EXPECT_TRUE(h.Host().SelectionChanges().empty());
    schemetest::ExpectClean(h);
}

// ---- random invariants ----

class BriskenRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(BriskenRandom, TablesAndReplacementsOfEveryLane)
{
    const auto& sc = GetParam();
    std::mt19937 rng(sc.seed);
    const Geometry& g = sc.geo;
    SchemeCase c = MakeCase("random", kBrisken, g, g.dev_blocks - static_cast<std::uint32_t>(rng() % 20));
    for (auto& lane : c.bad) lane = schemetest::RandomBlocks(rng, 1, g.dev_blocks, rng() % (g.blk_bad_max + 1));
    SchemeHarness h(c);
    h.Run();
    ExpectBriskenLayout(h);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BriskenRandom,
                         ::testing::ValuesIn(skiptest::SeededCases({Short(Geometry::LargePage2k(96, 10)),
                                                                    Short(Geometry::SmallPage512(300, 10)),
                                                                    Short(Geometry::Bus16(96, 10))},
                                                                   {{kBrisken, "brisken"}}, 1, 3)),
                         skiptest::SeededCaseName);

}  // namespace
