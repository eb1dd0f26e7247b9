// "Skip with QRT": the sector code against a direct parity loop, the
// boot-table page of each lane byte for byte (the block fields, the count
// and the four sector codes), the boot blocks on the highest good blocks,
// the refused geometries, the mark array and random invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "BBMgr_Skip_QRT.h"
#include "BootTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using skiptest::HostErrorOf;
using skiptest::MakeCase;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned long kQrt = 0x54;

// The sector code by its definition: bit b of word m has address 16m + b,
// word m being bytes 2m (low) and 2m + 1; each byte of the code holds the
// complemented parity pairs of four address bits.
std::array<std::uint8_t, 3> ReferenceCode(const std::uint8_t* sector)
{
    std::uint32_t p0 = 0, p1 = 0;   // bit a: parity of the data bits whose address bit a is 0 / 1
    for (std::uint32_t m = 0; m < 256; ++m) {
        const std::uint32_t word = sector[2 * m] | (sector[2 * m + 1] << 8);
        for (std::uint32_t b = 0; b < 16; ++b) {
            if (!((word >> b) & 1)) continue;
            const std::uint32_t addr = 16 * m + b;
            for (std::uint32_t a = 0; a < 12; ++a) {
                if ((addr >> a) & 1)
                    p1 ^= 1u << a;
                else
                    p0 ^= 1u << a;
            }
        }
    }
    auto byteOf = [&](std::uint32_t firstBit) {
        std::uint8_t v = 0;
        for (std::uint32_t j = 0; j < 4; ++j) {
            v |= static_cast<std::uint8_t>((((p0 >> (firstBit + j)) & 1) ^ 1) << (2 * j));
            v |= static_cast<std::uint8_t>((((p1 >> (firstBit + j)) & 1) ^ 1) << (2 * j + 1));
        }
        return v;
    };
    return {byteOf(4), byteOf(8), byteOf(0)};
}

std::array<std::uint8_t, 3> SchemeCode(BBMgr_Skip_QRT& s, const Bytes& sector)
{
    std::array<unsigned short, 256> words{};
    for (std::size_t m = 0; m < 256; ++m) words[m] = static_cast<unsigned short>(sector[2 * m] | (sector[2 * m + 1] << 8));
    const unsigned long c = s.make_ecc_256word(words.data());
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}

TEST(QrtCode, KnownAnswersAndTheDirectParityLoop)
{
    SchemeHarness h(MakeCase("code", kQrt, Geometry::ThisPart(64), 8));
    auto& s = dynamic_cast<BBMgr_Skip_QRT&>(h.Construct());
    using Code = std::array<std::uint8_t, 3>;
    Bytes abc(512, 0);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    EXPECT_EQ(SchemeCode(s, Bytes(512, 0)), (Code{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(SchemeCode(s, Bytes(512, 0xFF)), (Code{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(SchemeCode(s, abc), (Code{0xFF, 0xFF, 0x30}));
    EXPECT_EQ(ReferenceCode(abc.data()), (Code{0xFF, 0xFF, 0x30}));
    std::mt19937 rng(113);
    for (int n = 0; n < 40; ++n) {
        Bytes sector(512);
        for (auto& b : sector) b = static_cast<std::uint8_t>(rng());
        // Single bits too: each one names its own address.
        if (n % 2) {
            std::fill(sector.begin(), sector.end(), 0);
            sector[rng() % 512] = static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        EXPECT_EQ(SchemeCode(s, sector), ReferenceCode(sector.data())) << "sector " << n;
    }
    schemetest::ExpectClean(h);
}

// ---- the boot-table page ----

// Page byte of the field at data offset d (16 spare bytes after the first
// 512 data bytes), stated here apart from the scheme's own constants.
std::uint32_t At(std::uint32_t d) { return d < 512 ? d : d + 16; }
std::uint32_t RecordBlockAt(std::uint32_t i) { return At(104 + 48 * i); }

std::uint32_t Le32(const Bytes& p, std::uint32_t at)
{
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}

void SetLe32(Bytes& p, std::uint32_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

struct TableFields {
    std::uint32_t first;
    std::array<std::uint32_t, 16> records;
};

// The image page with these fields; the lane's page is that with its own
// fields and count and the four sector codes of the result.
void PutFields(Bytes& page, const TableFields& f)
{
    SetLe32(page, At(52), f.first);
    for (std::uint32_t i = 0; i < 16; ++i) SetLe32(page, RecordBlockAt(i), f.records[i]);
}

Bytes ExpectedPage(Bytes page, const TableFields& f, std::uint32_t count)
{
    PutFields(page, f);
    SetLe32(page, At(68), count);
    for (std::uint32_t s = 0; s < 4; ++s) {
        const auto c = ReferenceCode(page.data() + 528 * s);
        std::copy(c.begin(), c.end(), page.begin() + 528 * s + 518);
    }
    return page;
}

struct BootCase {
    const char* name;
    Geometry geo;
    std::vector<std::uint32_t> bad;   // lane 1's bad blocks; the other lanes have none
    TableFields image;
    TableFields lane1;
    std::array<std::uint32_t, 4> bootPhys;   // logical N - 1 .. N - 4 on lane 1
};

void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }

constexpr std::array<std::uint32_t, 16> kAscending = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 777, 63};

const BootCase kBootCases[] = {
    {"no_bad_blocks", Geometry::ThisPart(64), {}, {5, kAscending}, {5, kAscending}, {63, 62, 61, 60}},
    // First block 5 -> 6; 4 -> 4, 9 -> 11, 10 -> 12, 20 -> 22; the run ends
    // at 15, which stays with everything after it.
    {"bad_5_and_9",
     Geometry::ThisPart(64),
     {5, 9},
     {5, {4, 9, 10, 20, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 63}},
     {6, {4, 11, 12, 22, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 63}},
     {63, 62, 61, 60}},
    // First block 4 stays 4; fields 10, 20, 15: only the first two move.
    {"run_of_two",
     Geometry::ThisPart(64),
     {5, 9},
     {4, {10, 20, 15, 30, 40, 50, 1, 1, 1, 1, 1, 1, 1, 1, 9, 63}},
     {4, {12, 22, 15, 30, 40, 50, 1, 1, 1, 1, 1, 1, 1, 1, 9, 63}},
     {63, 62, 61, 60}},
    // The top block bad: the boot blocks step down, record 15's 2047 too.
    {"top_block_bad",
     Geometry::ThisPart(2048),
     {2047},
     {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2047}},
     {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2046}},
     {2046, 2045, 2044, 2043}},
    // Bad blocks among the top four and a field past them all.
    {"bad_among_the_boot_blocks",
     Geometry::ThisPart(64),
     {3, 61, 62},
     {0, {3, 60, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 63}},
     {0, {4, 63, 103, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 63}},
     {63, 60, 59, 58}},
};

class QrtBootTable : public ::testing::TestWithParam<BootCase> {};

TEST_P(QrtBootTable, EachLanePatchedOnItsHighestGoodBlocks)
{
    const BootCase& bc = GetParam();
    constexpr std::uint32_t kImage = 8;   // N = 8: logical 4 to 7 are the boot blocks
    SchemeCase c = MakeCase(bc.name, kQrt, bc.geo, kImage, BadLists{{{}, bc.bad, {}, {}}});
    SchemeHarness h(c);
    const Geometry& g = bc.geo;
    Bytes img = h.Host().Image();
    for (std::uint32_t k = 4; k < kImage; ++k) {
        Bytes page(img.begin() + k * g.BlockBytes(), img.begin() + k * g.BlockBytes() + g.PageBytes());
        PutFields(page, bc.image);
        std::copy(page.begin(), page.end(), img.begin() + k * g.BlockBytes());
    }
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
    h.Run();

    BadBlockMgr& s = *h.Scheme();
    EXPECT_EQ(s.NumBlocksProgGet(), kImage);
    EXPECT_EQ(s.NumBlocksReadGet(), kImage - 4);
    for (int lane = 0; lane < 4; ++lane) {
        const bool special = lane == 1;
        for (std::uint32_t d = 1; d <= 4; ++d) {
            const std::uint32_t top = special ? bc.bootPhys[d - 1] : g.dev_blocks - d;
            ASSERT_EQ(h.ProgrammedAt(lane, kImage - d), top) << "lane " << lane << " d " << d;
            const Bytes want = ExpectedPage(h.ImagePage(kImage - d, 0), special ? bc.lane1 : bc.image,
                                            special ? static_cast<std::uint32_t>(bc.bad.size()) : 0);
            EXPECT_EQ(h.DevicePage(lane, top, 0), want) << "lane " << lane << " block " << top;
            for (std::uint32_t p = 1; p < g.pages_per_blk; ++p)
                ASSERT_EQ(h.DevicePage(lane, top, p), h.ImagePage(kImage - d, p)) << "lane " << lane << " page " << p;
        }
        for (std::uint32_t k = 0; k < kImage - 4; ++k) {
            const auto phys = h.ProgrammedAt(lane, k);
            ASSERT_EQ(phys, special ? skiptest::NthGoodFrom(bc.bad, 0, k) : k) << "lane " << lane;
            for (std::uint32_t p = 0; p < g.pages_per_blk; ++p)
                ASSERT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(phys), p), h.ImagePage(k, p));
        }
    }
    // Read-back stops before the boot blocks and gives the image there.
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, kImage - 4));
    const Bytes& read = h.ReadBack();
    EXPECT_TRUE(std::all_of(read.begin() + (kImage - 4) * g.BlockBytes(), read.end(), [](std::uint8_t b) { return b == 0; }));
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, QrtBootTable, ::testing::ValuesIn(kBootCases),
                         [](const ::testing::TestParamInfo<BootCase>& i) { return i.param.name; });

TEST(Qrt, PageDataGetPatchesOnlyPageZeroOfBootBlocks)
{
    SchemeHarness h(MakeCase("modes", kQrt, Geometry::ThisPart(64), 8, BadLists{{{5}, {}, {}, {}}}));
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    ImagePageInfo w = h.Host().ImageWindow(0, 8);
    for (unsigned long k : {0ul, 3ul, 4ul, 7ul})
        for (unsigned long p : {0ul, 1ul, 63ul}) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            unsigned char* data[4] = {};
            s.PageDataGet(k, p, mode, data, w);
            const bool patched = k >= 4 && p == 0;
            EXPECT_EQ(mode, patched ? BadBlockMgr::DATA_MODE_PER_SOCKET : BadBlockMgr::DATA_MODE_SHARED)
                << k << " " << p;
            for (int lane = 0; lane < 4; ++lane) ASSERT_NE(data[lane], nullptr);
            if (patched) {
                EXPECT_NE(data[0], data[1]) << "a buffer per lane";
                EXPECT_EQ(Le32(Bytes(data[0], data[0] + 72), At(68)), 1u);
                EXPECT_EQ(Le32(Bytes(data[1], data[1] + 72), At(68)), 0u);
            }
            // Read-back lands in the image window, never on a patched page.
            unsigned char* dest = nullptr;
            s.PageDataGetRead(k, p, dest, w);
            EXPECT_EQ(Bytes(dest, dest + 4320), h.ImagePage(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(p)));
        }
    schemetest::ExpectClean(h);
}

TEST(Qrt, MarkArrayInSpareWords0And53)
{
    SchemeHarness h(MakeCase("marks", kQrt, Geometry::ThisPart(64), 8));
    BadBlockMgr& s = h.Construct();
    EXPECT_TRUE(s.HasSpecialBBmark());
    h.Initialize();
    const unsigned short* codes = s.GetSpecialBBmark();
    ASSERT_NE(codes, nullptr);
    for (int i = 0; i < 56; ++i) EXPECT_EQ(codes[i], i == 0 || i == 53 ? 3 : i == 54 ? 15 : 0) << "entry " << i;
    h.Initialize();
    EXPECT_EQ(s.GetSpecialBBmark(), codes) << "a second Initialize keeps the array";
    schemetest::ExpectClean(h);
}

struct Refused {
    const char* name;
    Geometry geo;
    std::uint32_t imageBlocks;
    const char* text;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class QrtRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(QrtRefused, InitializeRaises553)
{
    const Refused& r = GetParam();
    boottest::ExpectInitializeRefused(MakeCase(r.name, kQrt, r.geo, r.imageBlocks), r.text, "bbm\\BBMgr_Skip_QRT");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QrtRefused,
    ::testing::Values(
        Refused{"bus16", Geometry::Bus16(64), 8, "device data width specified niether 16 nor 8!?"},
        // The four 528-byte sectors need 2112 page bytes.
        Refused{"small_page_512", Geometry::SmallPage512(64), 8, "Page too small for the QRT boot table"},
        Refused{"page_2111_bytes", Geometry{64, 64, 2048, 63, 8, 4}, 8, "Page too small for the QRT boot table"},
        // Fewer than four blocks offered: no room for the boot blocks.
        Refused{"three_image_blocks", Geometry::ThisPart(64), 3, "Too few blocks for the QRT boot blocks"},
        Refused{"device_less_bad_max_3", Geometry::ThisPart(64, 61), 8, "Too few blocks for the QRT boot blocks"}),
    [](const ::testing::TestParamInfo<Refused>& i) { return i.param.name; });

TEST(Qrt, SmallestAcceptedShapes)
{
    // 2048 + 64 bytes and exactly four blocks: the boot blocks alone.
    SchemeHarness h(MakeCase("four_blocks", kQrt, Geometry::LargePage2k(64, 4), 4, BadLists{{{63}, {}, {62}, {}}}));
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 0u);
    EXPECT_EQ(h.ProgrammedAt(0, 3), 62);
    EXPECT_EQ(h.ProgrammedAt(0, 0), 59);
    EXPECT_EQ(h.ProgrammedAt(2, 2), 61);
    EXPECT_EQ(h.ProgrammedAt(2, 1), 60);
    schemetest::ExpectClean(h);
}

TEST(Qrt, EveryFailedAllocationRaises553AndLeaksNothing)
{
    // The mark array and the lane buffers are the scheme's own.
    const auto own = boottest::AllocationFailures(MakeCase("alloc", kQrt, Geometry::ThisPart(64), 8), "bbm\\BBMgr_Skip_QRT");
    EXPECT_EQ(own, std::vector<std::string>(5, "553: Allocation of QRT Failed."));
}

// ---- random invariants: every translated field names the block the lane
// holds it on ----

class QrtRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(QrtRandom, FieldsNameTheLanesBlocks)
{
    const auto& sc = GetParam();
    std::mt19937 rng(sc.seed);
    const Geometry& g = sc.geo;
    const std::uint32_t image = 6 + rng() % 10;
    SchemeCase c = MakeCase("random", kQrt, g, image);
    for (auto& lane : c.bad) lane = schemetest::RandomBlocks(rng, 1, g.dev_blocks, rng() % (g.blk_bad_max + 1));
    SchemeHarness h(c);
    Bytes img = h.Host().Image();
    const std::uint32_t n = std::min(image, g.dev_blocks - g.blk_bad_max);
    TableFields f{static_cast<std::uint32_t>(rng() % (n - 4)), {}};
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 14; ++i) f.records[i] = v = std::min<std::uint32_t>(v + 1 + rng() % 2, n - 5 + i);
    f.records[14] = 0xFFu;
    f.records[15] = g.dev_blocks - 1;
    for (std::uint32_t k = n - 4; k < n; ++k) {
        Bytes page(img.begin() + k * g.BlockBytes(), img.begin() + k * g.BlockBytes() + g.PageBytes());
        PutFields(page, f);
        std::copy(page.begin(), page.end(), img.begin() + k * g.BlockBytes());
    }
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
    h.Run();
    for (int lane = 0; lane < 4; ++lane) {
        if (!(h.Host().LanesInJob() & (1u << lane))) continue;
        const auto& bad = c.bad[static_cast<std::size_t>(lane)];
        auto good = [&](std::uint32_t k) { return skiptest::NthGoodFrom(skiptest::Sorted(bad), 0, k); };
        const auto top = h.ProgrammedAt(lane, n - 1);
        ASSERT_GE(top, 0);
        const Bytes page = h.DevicePage(lane, static_cast<std::uint32_t>(top), 0);
        EXPECT_EQ(Le32(page, At(52)), good(f.first)) << "lane " << lane;
        EXPECT_EQ(Le32(page, At(68)), bad.size());
        std::uint32_t run = 1;
        while (run < 14 && f.records[run] > f.records[run - 1]) ++run;
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t want = i < run ? good(f.records[i]) : i == 15 ? static_cast<std::uint32_t>(top) : f.records[i];
            EXPECT_EQ(Le32(page, RecordBlockAt(i)), want) << "lane " << lane << " record " << i;
        }
        for (std::uint32_t s = 0; s < 4; ++s) {
            const auto code = ReferenceCode(page.data() + 528 * s);
            EXPECT_TRUE(std::equal(code.begin(), code.end(), page.begin() + 528 * s + 518)) << "sector " << s;
        }
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, QrtRandom,
                         ::testing::ValuesIn(skiptest::SeededCases({Geometry::ThisPart(96, 8), Geometry::LargePage2k(80, 6)},
                                                                {{kQrt, "qrt"}}, 1, 4)),
                         skiptest::SeededCaseName);

}  // namespace
