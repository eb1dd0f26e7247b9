// The Icera header and bitmap pages byte for byte on 8- and 16-bit buses,
// with their chunk codes on 2 KB and 4320-byte pages; the bitmaps read back
// through the engine's table pass (and refused when erased or corrupted);
// the invariants over random bad-block lists.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "IceraTestUtil.h"

namespace {

using namespace iceratest;
using skiptest::LogHas;

// ---- pages byte for byte ----

struct Shape {
    const char* name;
    Geometry geo;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

const Shape kShapes[] = {
    {"this_part", Geometry::ThisPart(32, 4)},
    {"large2k", Geometry::LargePage2k(32, 4)},
    {"bus16", Geometry::Bus16(32, 4)},
};

using SchemeShape = std::tuple<unsigned long, Shape>;

std::string SchemeShapeName(const ::testing::TestParamInfo<SchemeShape>& i)
{
    return std::string(LabelOf(std::get<0>(i.param))) + "_" + std::get<1>(i.param).name;
}

class IceraPages : public ::testing::TestWithParam<SchemeShape> {};

const BadLists kPageBad{{{6, 7}, {5}, {17, 30}, {}}};

TEST_P(IceraPages, HeaderPagesOfEveryCopy)
{
    const auto& [id, shape] = GetParam();
    const Geometry& g = shape.geo;
    SchemeHarness h(Case(shape.name, id, g, 32, kPageBad));
    h.Run();
    // Boot copy starts (logical 4 to 7 from block 4) and the last boot
    // block, per lane.
    const std::uint32_t starts[4][4] = {{4, 5, 8, 9}, {4, 6, 7, 8}, {4, 5, 6, 7}, {4, 5, 6, 7}};
    const std::uint32_t lastBoot[4] = {9, 8, 7, 7};
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t a = 0; a < 4; ++a) {
            Bytes le = h.ImagePage(a, 0);
            PutLe(&le[16], 32, 4);
            PutLe(&le[20], a, 4);
            for (int k = 0; k < 4; ++k) PutLe(&le[24 + 4 * k], starts[lane][k], 4);
            if (id == kIcera4) PutLe(&le[56], lastBoot[lane], 4);
            PutLe(&le[0], ReferenceChecksum(&le[4], 56), 4);
            EXPECT_EQ(h.DevicePage(lane, a, 0), Finished(le, g, id)) << "lane " << lane << " copy " << a;
            // The image's other pages as they stand.
            EXPECT_EQ(h.DevicePage(lane, a, 2), h.ImagePage(a, 2));
        }
    schemetest::ExpectClean(h);
}

TEST_P(IceraPages, BitmapPagesOfEveryCopy)
{
    const auto& [id, shape] = GetParam();
    const Geometry& g = shape.geo;
    SchemeHarness h(Case(shape.name, id, g, 32, kPageBad));
    h.Run();
    const std::uint32_t main = g.page_words * g.WordBytes();
    for (int lane = 0; lane < 4; ++lane) {
        const Bytes want = BitmapPage(g, id, kPageBad[lane]);
        for (std::uint32_t a = 0; a < 4; ++a)
            EXPECT_EQ(h.DevicePage(lane, a, 1), want) << "lane " << lane << " copy " << a;
    }
    // Worked bytes on the 8-bit buses: lane 0's 6 and 7 in byte 0, lane 2's
    // 17 and 30 in bytes 2 and 3.
    if (g.word_bits == 8) {
        EXPECT_EQ(h.DevicePage(0, 0, 1)[0], 0xC0);
        EXPECT_EQ(h.DevicePage(2, 0, 1)[2], 0x02);
        EXPECT_EQ(h.DevicePage(2, 0, 1)[3], 0x40);
        EXPECT_EQ(h.DevicePage(3, 0, 1)[main + 7], 0xFF);
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Shapes, IceraPages,
                         ::testing::Combine(::testing::Values(kIcera, kIcera4), ::testing::ValuesIn(kShapes)),
                         SchemeShapeName);

TEST_P(IceraPages, EachChunkCodeChecksItsChunkOnTheDevice)
{
    // Every chunk j of both pages, taken from the device (little-endian
    // again), matches the code stored at spare bytes 8 + 16j: over 528
    // bytes with the code's own bytes zero, or over 528 bytes (520 for the
    // last chunk, which ends where its parity starts) for the parity.
    const auto& [id, shape] = GetParam();
    const Geometry& g = shape.geo;
    SchemeHarness h(Case(shape.name, id, g, 32, kPageBad));
    h.Run();
    const std::uint32_t main = g.page_words * g.WordBytes(), n = g.PageBytes() / 528;
    ASSERT_EQ(n, g.PageBytes() == 4320 ? 8u : 4u);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t page : {0u, 1u}) {
            Bytes le = DeviceOrder(h.DevicePage(lane, 3, page), g.word_bits == 16);
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint32_t at = main + 8 + 16 * j;
                if (id == kIcera) {
                    // The code's bytes lie in the last chunk.
                    Bytes zeroed = le;
                    zeroed[at] = zeroed[at + 1] = 0;
                    const std::uint16_t stored = static_cast<std::uint16_t>(le[at] | le[at + 1] << 8);
                    EXPECT_EQ(stored, ReferenceChunkCode(zeroed.data() + 528 * j, 528)) << lane << " " << page << " " << j;
                } else {
                    const std::uint32_t len = j + 1 == n ? 520 : 528;
                    if (j + 1 == n) {
                        EXPECT_EQ(528 * j + len, at);
                    }
                    std::uint64_t stored = 0;
                    for (int k = 0; k < 8; ++k) stored |= std::uint64_t{le[at + k]} << (8 * k);
                    EXPECT_EQ(stored, SerialRegister(le.data() + 528 * j, len)) << lane << " " << page << " " << j;
                }
            }
        }
    schemetest::ExpectClean(h);
}
// ---- reading the bitmaps back ----

TEST_P(IceraPages, SecondDetectionTakesTheBitmaps)
{
    const auto& [id, shape] = GetParam();
    SchemeHarness h(Case(shape.name, id, shape.geo, 32, kPageBad, Detection(2)));
    h.Run();
    ASSERT_EQ(h.MarkStyle(), BadBlockMgr::BBMARK_TABLE);
    // Only the power-up on erased devices fell back to the mark scan; the
    // power-down rescan read the bitmaps just written.
    EXPECT_EQ(LogCount(h, "Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(LogCount(h, "Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
    for (std::uint32_t b = 0; b < 32; ++b) {
        unsigned want = 0;
        for (int lane = 0; lane < 4; ++lane)
            if (skiptest::Contains(kPageBad[lane], b)) want |= 1u << lane;
        EXPECT_EQ(h.PowerUpTable()[b], want) << "block " << b;
    }
    schemetest::ExpectClean(h);
}

TEST_P(IceraPages, TableTakenFromTheBitmapsAlone)
{
    // No factory marks: the bad blocks are the ones the bitmaps list.
    const auto& [id, shape] = GetParam();
    const Geometry& g = shape.geo;
    SchemeHarness h(Case(shape.name, id, g, 8, {}, Detection(1)));
    h.Construct();
    h.Initialize();
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t a = 0; a < 4; ++a)
            h.SetDevicePage(lane, a, 1, BitmapPage(g, id, {static_cast<std::uint32_t>(10 + lane), 31}));
    EXPECT_FALSE(h.Detect());
    for (std::uint32_t b = 0; b < 32; ++b) {
        const unsigned want = b == 31 ? 0xF : b >= 10 && b < 14 ? 1u << (b - 10) : 0;
        EXPECT_EQ(h.PowerUpTable()[b], want) << "block " << b;
    }
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

struct NoTable {
    const char* name;
    unsigned long detection;
    // Bitmap pages written before detection: none (erased devices), or all
    // but one with a bit flipped in its third chunk.
    bool written;
};

void PrintTo(const NoTable& c, std::ostream* os) { *os << c.name; }

class IceraNoTable : public ::testing::TestWithParam<std::tuple<unsigned long, NoTable>> {};

TEST_P(IceraNoTable, MarksScannedOrStyleFailed)
{
    const auto& [id, nt] = GetParam();
    const Geometry g = Geometry::ThisPart(32, 4);
    SchemeHarness h(Case(nt.name, id, g, 8, {{{}, {9}, {}, {}}}, Detection(nt.detection)));
    h.Construct();
    h.Initialize();
    if (nt.written)
        for (int lane = 0; lane < 4; ++lane)
            for (std::uint32_t a = 0; a < 4; ++a) {
                Bytes page = BitmapPage(g, id, {20});
                if (lane == 2 && a == 3) page[2 * 528 + 100] ^= 0x10;
                h.SetDevicePage(lane, a, 1, page);
            }
    const auto& log = h.Host().JobLog();
    if (nt.detection == 1) {
        skiptest::HostErrorOf([&] { h.Detect(); });
        EXPECT_TRUE(LogHas(log, "BB mark style As error met\n"));
        ASSERT_FALSE(h.Host().FailReports().empty());
        EXPECT_EQ(h.Host().FailReports().back().op, 7);
    } else {
        EXPECT_FALSE(h.Detect());
        EXPECT_TRUE(LogHas(log, "Use BBMARK_DEFAULT BB mark style As error met\n"));
        // The factory marks: block 9 on lane 1; the bitmaps' 20 not taken.
        for (std::uint32_t b = 0; b < 32; ++b) EXPECT_EQ(h.PowerUpTable()[b], b == 9 ? 2 : 0) << b;
    }
    EXPECT_EQ(LogCount(h, "BB_TableAnalyzeResult ECC mismatch!\n"), 1u);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, IceraNoTable,
                         ::testing::Combine(::testing::Values(kIcera, kIcera4),
                                            ::testing::Values(NoTable{"erased", 2, false},
                                                              NoTable{"erased_style_fails", 1, false},
                                                              NoTable{"corrupted_chunk", 2, true})),
                         [](const auto& i) {
                             return std::string(LabelOf(std::get<0>(i.param))) + "_" + std::get<1>(i.param).name;
                         });

class IceraReadBack : public ::testing::TestWithParam<unsigned long> {};

TEST_P(IceraReadBack, BitmapBitsPastTheLastBlockAreIgnored)
{
    // 61 blocks: byte 7 of the bitmap holds blocks 56 to 63, of which only
    // 56 to 60 exist; the table has 61 entries.
    const unsigned long id = GetParam();
    const Geometry g = Geometry::ThisPart(61, 4);
    const std::vector<std::uint32_t> all = {56, 57, 58, 59, 60, 61, 62, 63};
    SchemeHarness h(Case("61_blocks", id, g, 8, {}, Detection(1)));
    h.Construct();
    h.Initialize();
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t a = 0; a < 4; ++a)
            h.SetDevicePage(lane, a, 1, BitmapPage(g, id, lane == 0 ? all : std::vector<std::uint32_t>{}));
    EXPECT_FALSE(h.Detect());
    ASSERT_EQ(h.PowerUpTable().size(), 61u);
    for (std::uint32_t b = 0; b < 61; ++b) EXPECT_EQ(h.PowerUpTable()[b], b >= 56 ? 1 : 0) << b;
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Schemes, IceraReadBack, ::testing::Values(kIcera, kIcera4),
                         [](const ::testing::TestParamInfo<unsigned long>& i) { return LabelOf(i.param); });

// ---- invariants over random bad-block lists ----

class IceraRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(IceraRandom, InvariantsAndTheSkipLayouts)
{
    const skiptest::SeededCase& sc = GetParam();
    std::mt19937 rng(sc.seed);
    const Geometry& g = sc.geo;
    BadLists bad;
    for (int lane = 0; lane < 4; ++lane) {
        // One lane with exactly the maximum; header blocks bad now and then.
        const std::uint32_t n = lane == static_cast<int>(sc.seed % 4) ? g.blk_bad_max : rng() % (g.blk_bad_max + 1);
        bad[lane] = schemetest::RandomBlocks(rng, rng() % 3 == 0 ? 1 : 4, g.dev_blocks, n);
    }
    const bool partitions = sc.seed % 2;
    Settings s = Detection(sc.seed % 3 == 0 ? 0 : 2);
    if (partitions) {
        s.push_back({"ICERA: Filesystem 1st Partition Blocks", 8});
        s.push_back({"ICERA: Filesystem 2nd Partition Start Block", 28});
        s.push_back({"ICERA: Max BB in Header Area", 1});
    }
    SchemeHarness h(Case(sc.Name(), sc.id, g, g.dev_blocks, bad, s));
    h.Run();
    const std::uint32_t x = g.dev_blocks - g.blk_bad_max;
    for (int lane = 0; lane < 4; ++lane) {
        if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
        for (std::uint32_t k = 4; k < 8; ++k)
            EXPECT_EQ(h.ProgrammedAt(lane, k), testsupport::NthGoodFrom(bad[lane], 4, k - 4)) << lane << " " << k;
        const std::uint32_t end = partitions ? 24 : x;
        for (std::uint32_t k = 16; k < end; ++k)
            EXPECT_EQ(h.ProgrammedAt(lane, k), testsupport::NthGoodFrom(bad[lane], 16, k - 16)) << lane << " " << k;
        for (std::uint32_t k = 8; k < 16; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << lane << " " << k;
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IceraRandom,
                         ::testing::ValuesIn(skiptest::SeededCases(
                             {Geometry::ThisPart(40, 4), Geometry::LargePage2k(40, 4), Geometry::Bus16(40, 4)},
                             {{kIcera, "icera"}, {kIcera4, "icera_4bit"}}, 350, 4)),
                         skiptest::SeededCaseName);

}  // namespace
