// "Graylind Bad Block Management" on the harness: the three partitions'
// maps and selection, the system block in block 0 byte for byte, the
// device pages it takes on this part's larger page, the refusals, and the
// random invariants on this part.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "BootTestUtil.h"
#include "GraylindTestUtil.h"

namespace {

using graylindtest::Bytes;
using graylindtest::SystemImage;
using graylindtest::SystemPage;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using skiptest::HostErrorOf;
using Settings = std::vector<std::pair<std::string, unsigned long>>;
using Drives = std::array<std::vector<std::uint32_t>, 3>;

constexpr unsigned long kGraylind = 0x76;
const std::string kUnit = "bbm\\BBMgr_GraylindQ7_Skip";
const char* const kOverrun = "Device Block in block map exceeds device FS start.";

Geometry WithPages(Geometry g, std::uint32_t pages)
{
    g.pages_per_blk = pages;
    return g;
}

// 2048 + 64-byte pages, the size the system block is laid out for.
Geometry Large8() { return WithPages(Geometry::LargePage2k(2048, 20), 8); }
// This part's 4096 + 224-byte pages.
Geometry ThisPart8() { return WithPages(Geometry::ThisPart(2048, 40), 8); }

Settings Sizes(unsigned long b, unsigned long d1, unsigned long d2)
{
    return {{"Graylind_Skip: Boot and DMSS Size (in blocks)", b},
            {"Graylind_Skip: Data 1 Size (in blocks)", d1},
            {"Graylind_Skip: Data 2 Size (in blocks)", d2}};
}

SchemeCase Case(std::string name, Geometry g, std::uint32_t image, BadLists bad, Settings settings)
{
    SchemeCase c = skiptest::MakeCase(std::move(name), kGraylind, g, image, std::move(bad));
    c.settings = std::move(settings);
    return c;
}

void ExpectSystemBlock(SchemeHarness& h, int lane, const Drives& drives)
{
    const Bytes sys = SystemImage(drives);
    const std::size_t pageBytes = h.Case().geo.PageBytes();
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(h.DevicePage(lane, 0, static_cast<std::uint32_t>(i)), SystemPage(sys, i, pageBytes))
            << "lane " << lane << " page " << i;
}

// ---- maps, selection and the system block ----

struct MapCase {
    const char* name;
    std::uint32_t b, d1, d2;
    std::vector<std::uint32_t> bad;   // lane 1's bad blocks
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map;   // lane 1: logical -> physical
    Drives drives;                                                // lane 1's lists
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

const MapCase kMapCases[] = {
    {"no_bad_blocks", 10, 20, 30, {}, {{0, 0}, {9, 9}, {384, 384}, {403, 403}, {1024, 1024}, {1039, 1039}}, {}},
    {"bad_5", 10, 20, 30, {5}, {{4, 4}, {5, 6}, {9, 10}, {384, 384}}, {{{5}, {}, {}}}},
    // Bad blocks in the unprogrammed gaps are neither passed nor listed.
    {"bad_in_gaps", 10, 20, 30, {200, 500, 1023}, {{9, 9}, {384, 384}, {403, 403}, {1024, 1024}}, {}},
    // 384 and 1024 are listed under the drive below, as the device
    // software counts them; the walks pass them all the same.
    {"partition_starts_bad", 10, 20, 30, {384, 1024, 1030},
     {{384, 385}, {403, 404}, {1024, 1025}, {1028, 1029}, {1029, 1031}}, {{{384}, {1024}, {1030}}}},
    {"boot_ends_at_383", 383, 0, 0, {7}, {{6, 6}, {7, 8}, {382, 383}}, {{{7}, {}, {}}}},
    {"boot_384_no_bad", 384, 640, 8, {}, {{383, 383}, {1023, 1023}, {1031, 1031}}, {}},
};

class GraylindMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(GraylindMap, PartitionsSelectionAndSystemBlock)
{
    const MapCase& mc = GetParam();
    SchemeHarness h(Case(mc.name, Large8(), 1040, {{{}, mc.bad, {}, {}}}, Sizes(mc.b, mc.d1, mc.d2)));
    h.Run();
    for (const auto& [l, p] : mc.map) {
        const auto t = h.Translate(l);
        EXPECT_EQ(t[1], p) << "logical " << l;
        EXPECT_EQ(t[0], l) << "logical " << l;
    }
    ExpectSystemBlock(h, 0, {});
    ExpectSystemBlock(h, 1, mc.drives);

    const auto& host = h.Host();
    EXPECT_TRUE(host.IsSelected(1, 0));
    // The first block after each partition's programmed blocks is out.
    std::vector<std::uint32_t> out = {1024 + mc.d2, 2046};
    if (mc.b < 384) out.insert(out.end(), {mc.b, 383});
    if (mc.d1 < 640) out.insert(out.end(), {384 + mc.d1, 1023});
    for (std::uint32_t k : out) EXPECT_FALSE(host.IsSelected(1, k)) << "block " << k;
    if (mc.b > 1) {
        EXPECT_TRUE(host.IsSelected(1, mc.b - 1));
    }
    if (mc.d1) {
        EXPECT_TRUE(host.IsSelected(1, 384 + mc.d1 - 1));
    }

    // Read-back: every mapped block's pages, block 0 with its system
    // pages; the gaps are not read.
    const Geometry& g = h.Case().geo;
    const std::size_t pageBytes = g.PageBytes();
    auto readPage = [&](std::uint32_t block, std::uint32_t page) {
        const auto at = h.ReadBack().begin() + static_cast<std::ptrdiff_t>((std::size_t{block} * g.pages_per_blk + page) * pageBytes);
        return Bytes(at, at + static_cast<std::ptrdiff_t>(pageBytes));
    };
    EXPECT_EQ(readPage(0, 0), h.DevicePage(0, 0, 0));
    if (mc.b > 1) {
        EXPECT_EQ(readPage(mc.b - 1, 3), h.ImagePage(mc.b - 1, 3));
    }
    if (mc.b < 384) {
        EXPECT_EQ(readPage(mc.b, 0), Bytes(pageBytes, 0x00));
    }
    if (mc.d1 < 640) {
        EXPECT_EQ(readPage(384 + mc.d1, 0), Bytes(pageBytes, 0x00));
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, GraylindMap, ::testing::ValuesIn(kMapCases),
                         [](const ::testing::TestParamInfo<MapCase>& i) { return i.param.name; });

TEST(Graylind, SystemPagesKeepByte2048ErasedAndMoveBytes2000To512)
{
    SchemeHarness h(Case("moved", Large8(), 2, {}, Sizes(2, 0, 0)));
    h.Run();
    const Bytes sys = SystemImage({});
    for (std::uint32_t i = 0; i < 8; ++i) {
        const Bytes page = h.DevicePage(2, 0, i);
        const std::uint8_t* img = sys.data() + 2048 * i;
        if (i < 2) {
            EXPECT_EQ(page[2048], 0xFF) << "page " << i;
            // Sector 0's spare bytes 512..515, stored with the group reversed.
            for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(page[512 + j], img[2003 - j]) << "page " << i;
        }
        // The signature's first group "OKNF" reads "FNKO" on the device.
        if (i == 0) {
            EXPECT_EQ(std::string(page.begin(), page.begin() + 4), "FNKO");
        }
        EXPECT_EQ(page.size(), 2112u);
    }
    schemetest::ExpectClean(h);
}

TEST(Graylind, ThisPartsPagesCarryTheirOwn2112BytesThenErased)
{
    // Each of block 0's first eight device pages gets its own system page
    // and 0xFF after it, page 7 too, never the next page's bytes.
    SchemeHarness h(Case("this_part", ThisPart8(), 4, {{{}, {}, {1}, {}}}, Sizes(3, 0, 0)));
    h.Run();
    ExpectSystemBlock(h, 2, {{{1}, {}, {}}});
    ExpectSystemBlock(h, 3, {});
    for (std::uint32_t i = 6; i < 8; ++i) {
        const Bytes page = h.DevicePage(0, 0, i);
        EXPECT_TRUE(std::all_of(page.begin() + 2112, page.end(), [](std::uint8_t b) { return b == 0xFF; })) << i;
    }
    EXPECT_EQ(h.Translate(2)[2], 3u);
    schemetest::ExpectClean(h);
}

TEST(Graylind, WithoutABootPartitionBlockZeroStillCarriesTheSystemBlock)
{
    // No size settings at all: block 0 alone is programmed, the rest of
    // the boot partition is a gap that translates to itself.
    SchemeHarness h(Case("no_sizes", WithPages(Geometry::LargePage2k(2048, 20), 12), 6, {{{2}, {}, {}, {}}}, {}));
    h.Run();
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.ProgrammedAt(lane, 0), 0);
        for (std::uint32_t k = 1; k < 6; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << k;
        ExpectSystemBlock(h, lane, {});
    }
    EXPECT_EQ(h.DevicePage(1, 0, 8), h.ImagePage(0, 8));
    // Block 0 switched in after the boot gap was switched out.
    EXPECT_TRUE(h.Host().IsSelected(1, 0));
    EXPECT_FALSE(h.Host().IsSelected(1, 1));
    EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), "map 1 block 0 in"));
    EXPECT_EQ(h.Translate(2)[0], 2u);
    EXPECT_EQ(h.Translate(5)[3], 5u);
    schemetest::ExpectClean(h);
}

TEST(Graylind, NoSocketLeftEndsTheJob)
{
    {
    // Block 0 bad everywhere: the base check fails every lane.
    SchemeHarness all(Case("all_block0", Large8(), 2, {{{0}, {0}, {0}, {0}}}, Sizes(2, 0, 0)));
    all.Construct();
    all.Initialize();
    EXPECT_TRUE(all.Detect());
    EXPECT_EQ(all.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(all);
    }

    SchemeCase c = Case("one_lane", Large8(), 2, {{{}, {}, {0}, {}}}, Sizes(2, 0, 0));
    c.lanes = 0x4;
    SchemeHarness one(c);
    one.Construct();
    one.Initialize();
    EXPECT_TRUE(one.Detect());
    schemetest::ExpectClean(one);
}

TEST(Graylind, PartitionRunningIntoTheNextOneEndsTheJob)
{
    struct Overrun {
        const char* name;
        Settings sizes;
        std::vector<std::uint32_t> bad;
    };
    const Overrun cases[] = {
        {"boot_384_bad_100", Sizes(384, 0, 0), {100}},
        {"data1_640_bad_500", Sizes(1, 640, 0), {500}},
        {"boot_382_three_bad", Sizes(382, 0, 0), {3, 300, 301}},
    };
    for (const Overrun& o : cases) {
        SchemeHarness h(Case(o.name, Large8(), 2, {{{}, {}, {}, o.bad}}, o.sizes));
        h.Construct();
        h.Initialize();
        const sim::HostError e = HostErrorOf([&] { h.Detect(); });
        EXPECT_EQ(e.code, 553) << o.name;
        EXPECT_EQ(e.text, kOverrun) << o.name;
        EXPECT_EQ(e.file, kUnit);
        schemetest::ExpectClean(h);
    }
    // One bad block and B = 383: the run ends on block 383, still inside.
    SchemeHarness fits(Case("fits", Large8(), 2, {{{}, {}, {}, {100}}}, Sizes(383, 0, 0)));
    fits.Construct();
    fits.Initialize();
    EXPECT_FALSE(fits.Detect());
    EXPECT_EQ(fits.Translate(382)[3], 383u);
    schemetest::ExpectClean(fits);
}

TEST(Graylind, TranslatingAnUnmappedBlockOrAPageOutsideIsRefused)
{
    SchemeHarness h(Case("unmapped", Large8(), 12, {}, Sizes(10, 0, 0)));
    h.Construct();
    h.Initialize();
    // Before the maps are built only the gaps have an answer.
    const sim::HostError e = HostErrorOf([&] { h.Translate(3); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "A bad block (unused) padding sector is being translated.");
    EXPECT_EQ(h.Translate(11)[0], 11u);
    EXPECT_FALSE(h.Detect());
    ImagePageInfo w = h.Host().MakeWindow(0, 12);
    BadBlockMgr::DATA_MODE_E mode{};
    unsigned char* data[4] = {};
    EXPECT_EQ(HostErrorOf([&] { h.Scheme()->PageDataGet(0, 8, mode, data, w); }).code, 40);
    EXPECT_EQ(HostErrorOf([&] { h.Scheme()->PageDataGet(12, 0, mode, data, w); }).code, 40);
    schemetest::ExpectClean(h);
}

struct Refused {
    const char* name;
    Geometry geo;
    Settings settings;
    const char* text;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class GraylindRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(GraylindRefused, InitializeRaises553)
{
    const Refused& r = GetParam();
    boottest::ExpectInitializeRefused(Case(r.name, r.geo, 2, {}, r.settings), r.text, kUnit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraylindRefused,
    ::testing::Values(
        Refused{"boot_385", Large8(), Sizes(385, 0, 0), "Too many bytes in Boot and DMSS Code"},
        Refused{"data1_641", Large8(), Sizes(1, 641, 0), "Data 1 Size too large"},
        Refused{"data2_1024", Large8(), Sizes(1, 0, 1024), "Data 2 Size too large"},
        // The fixed partitions need 1024 blocks; the map would run past a
        // smaller device.
        Refused{"device_1023_blocks", WithPages(Geometry::LargePage2k(1023, 20), 8), Sizes(1, 0, 0),
                "Device too small for the Graylind partitions (1024 blocks needed)"},
        Refused{"page_512", WithPages(Geometry::SmallPage512(2048, 20), 8), Sizes(1, 0, 0),
                "Page or block too small for the Graylind system block"},
        Refused{"seven_pages", WithPages(Geometry::LargePage2k(2048, 20), 7), Sizes(1, 0, 0),
                "Page or block too small for the Graylind system block"},
        Refused{"drive_lists_too_short", WithPages(Geometry::LargePage2k(2048, 508), 8), Sizes(1, 0, 0),
                "Too many bad blocks for the Graylind system block"}),
    [](const ::testing::TestParamInfo<Refused>& i) { return i.param.name; });

TEST(Graylind, LargestSizesAreAccepted)
{
    SchemeHarness h(Case("largest", Large8(), 2, {}, Sizes(384, 640, 1023)));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_TRUE(h.Host().IsSelected(1, 2046));
    schemetest::ExpectClean(h);
}

TEST(Graylind, EveryFailedAllocationEndsTheJobCleanly)
{
    const auto own = boottest::AllocationFailures(Case("alloc", Large8(), 2, {}, Sizes(2, 0, 0)), kUnit);
    // Per lane the map, the system block image and its pages.
    EXPECT_EQ(own, std::vector<std::string>(12, "553: No enough memory allocated"));
}

// ---- random invariants ----

// The partitions' skip walks, stated here on their own.
struct Layout {
    std::vector<std::int64_t> map;
    Drives drives;
};

Layout ExpectedLayout(const std::vector<std::uint32_t>& bad, std::uint32_t b, std::uint32_t d1, std::uint32_t blocks)
{
    Layout out{std::vector<std::int64_t>(blocks, -1), {}};
    auto walk = [&](std::uint32_t first, std::uint32_t end, std::uint32_t phys) {
        for (std::uint32_t l = first; l < end && l < blocks; ++l) {
            while (skiptest::Contains(bad, phys)) {
                out.drives[phys > 1024 ? 2 : phys > 384 ? 1 : 0].push_back(phys);
                ++phys;
            }
            out.map[l] = phys++;
        }
    };
    walk(0, b, 0);
    walk(384, 384 + d1, 384);
    walk(1024, blocks, 1024);
    if (b == 0) out.map[0] = 0;
    return out;
}

class GraylindRandom : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GraylindRandom, PartitionsSkipTheirOwnBadBlocks)
{
    std::mt19937 rng(GetParam());
    const Geometry g = ThisPart8();
    const std::uint32_t b = rng() % 12, d1 = rng() % 6, d2 = rng() % 6;
    const std::uint32_t image = 1024 + 4 + rng() % 12;
    SchemeCase c = Case("random", g, image, {}, Sizes(b, d1, d2));
    for (auto& lane : c.bad) {
        lane = schemetest::RandomBlocks(rng, 1, 12, rng() % 3);
        for (std::uint32_t x : schemetest::RandomBlocks(rng, 380, 392, rng() % 3)) lane.push_back(x);
        for (std::uint32_t x : schemetest::RandomBlocks(rng, 1020, 1040, rng() % 4)) lane.push_back(x);
        std::sort(lane.begin(), lane.end());
    }
    c.lanes = 1 + rng() % 15;
    SchemeHarness h(c);
    h.Run();
    const std::uint32_t blocks = h.Scheme()->NumBlocksProgGet();
    for (int lane = 0; lane < 4; ++lane) {
        if (!(h.Host().LanesInJob() & (1u << lane))) continue;
        const Layout want = ExpectedLayout(c.bad[static_cast<std::size_t>(lane)], b, d1, blocks);
        for (std::uint32_t k = 0; k < blocks; ++k) {
            const bool gap = k != 0 && k < 1024 && (k < 384 ? k >= b : k >= 384 + d1);
            const auto t = h.Translate(k)[static_cast<std::size_t>(lane)];
            EXPECT_EQ(static_cast<std::int64_t>(t), gap ? k : want.map[k]) << "lane " << lane << " logical " << k;
        }
        ExpectSystemBlock(h, lane, want.drives);
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraylindRandom, ::testing::Values(117u, 7601u, 40961u));

}  // namespace
