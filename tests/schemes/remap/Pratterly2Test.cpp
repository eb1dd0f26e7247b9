// The Pratterly2 layouts on the harness: the management page of each lane
// byte for byte, the region translation, the moved table addresses with
// their codes, and the mended faults (clamps without a range error, data
// that would share a block, regions that do not fit, the checks of device,
// work area, image and setting).
#include <gtest/gtest.h>

#include "Pratterly2SchemeBase.h"
#include "Pratterly2TestUtil.h"
#include "SkipTestUtil.h"

namespace {

using namespace pratterlytest;
using schemetest::SchemeCase;
using skiptest::BadLists;
using skiptest::HostErrorOf;
using skiptest::MakeCase;

// A harness of a layout on this part's page, `pages` pages a block, the
// image covering the device; built, initialised and detected.
struct Layout {
    unsigned long id;
    std::uint32_t langs;
    std::uint32_t n;
};

SchemeCase CaseOf(const char* name, Layout l, BadLists bad, std::uint32_t pages = 2, std::uint32_t badMax = 40)
{
    SchemeCase c = MakeCase(name, l.id, Part(l.n, pages, badMax), l.n, std::move(bad));
    if (l.id == k0x41) c.settings.push_back({kLanguageCnt, l.langs});
    return c;
}

std::uint32_t R(Layout l, std::uint32_t k) { return (l.id == k0x33 ? l.n - 1524 : l.n - 398 * l.langs) + 398 * k; }

void Start(SchemeHarness& h, std::uint32_t langs)
{
    Prepare(h, langs);
    h.Construct();
    h.Initialize();
}

struct PageOut {
    BadBlockMgr::DATA_MODE_E mode;
    std::array<const unsigned char*, 4> data;
};

PageOut PageOf(SchemeHarness& h, unsigned long block, unsigned long page)
{
    ImagePageInfo w = h.Host().ImageWindow(0, h.Case().imageBlocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    unsigned char* data[4] = {};
    h.Scheme()->PageDataGet(block, page, mode, data, w);
    return {mode, {data[0], data[1], data[2], data[3]}};
}

Bytes LaneBytes(SchemeHarness& h, const PageOut& o, int lane)
{
    const unsigned char* p = o.mode == BadBlockMgr::DATA_MODE_SHARED ? o.data[0] : o.data[static_cast<std::size_t>(lane)];
    if (!p) return {};
    return Bytes(p, p + h.Case().geo.PageBytes());
}

// ---- the management page ----

struct PageCase {
    const char* name;
    Layout layout;
    BadLists bad;
};

const PageCase kPageCases[] = {
    {"p33_no_bad_blocks", {k0x33, 3, 2048}, {}},
    {"p33_bad_66", {k0x33, 3, 2048}, {{{}, {66}, {}, {}}}},
    {"p33_bad_in_every_area", {k0x33, 3, 2048}, {{{1, 70, 194, 450, 600}, {}, {524, 593, 1000, 2047}, {80, 81}}}},
    {"p41_4_no_bad_blocks", {k0x41, 4, 2048}, {}},
    {"p41_4_bad_66", {k0x41, 4, 2048}, {{{}, {66}, {65, 67}, {}}}},
    {"p41_5_larger_device", {k0x41, 5, 2560}, {{{130, 386}, {}, {}, {570, 571, 640}}}},
};

class Pratterly2Page : public ::testing::TestWithParam<PageCase> {};

TEST_P(Pratterly2Page, EachLaneByteForByte)
{
    const PageCase& pc = GetParam();
    SchemeHarness h(CaseOf(pc.name, pc.layout, pc.bad));
    Start(h, pc.layout.langs);
    ASSERT_FALSE(h.Detect());
    const Geometry& g = h.Case().geo;
    for (unsigned long block : {0ul, 65ul}) {
        const PageOut o = PageOf(h, block, 0);
        ASSERT_EQ(o.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        for (int lane = 0; lane < 4; ++lane) {
            const auto entries = ExpectedEntries(pc.layout.id, pc.layout.n, pc.layout.langs, Lane{pc.bad[lane]});
            EXPECT_EQ(LaneBytes(h, o, lane), ExpectedPage(entries, g.PageBytes(), MainBlockBytes(g)))
                << "block " << block << " lane " << lane;
        }
        // The other pages of both blocks are the image's.
        const PageOut rest = PageOf(h, block, 1);
        EXPECT_EQ(rest.mode, BadBlockMgr::DATA_MODE_SHARED);
        EXPECT_EQ(LaneBytes(h, rest, 0), h.ImagePage(static_cast<std::uint32_t>(block), 1));
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pratterly2Page, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& i) { return i.param.name; });

// The edge cases spelt out: without bad blocks the regions sit at 65, 67,
// ..., 77 and 79, A = R and B = R + 2; a bad 66 moves them up by two.
TEST(Pratterly2, RegionStartsWithoutBadBlocksAndWithBad66)
{
    const Layout l{k0x33, 3, 2048};
    SchemeHarness h(CaseOf("bad66", l, BadLists{{{}, {66}, {}, {}}}));
    Start(h, 3);
    ASSERT_FALSE(h.Detect());
    const std::uint32_t mbb = MainBlockBytes(h.Case().geo);
    const PageOut o = PageOf(h, 0, 0);
    auto entry = [&](int lane, std::uint32_t at) { return GetBe(o.data[static_cast<std::size_t>(lane)] + at) / mbb; };
    for (int lane : {0, 1}) {
        const std::uint32_t shift = lane == 1 ? 2 : 0;
        EXPECT_EQ(entry(lane, 10), 1u);
        for (std::uint32_t m = 0; m < 7; ++m) {
            EXPECT_EQ(entry(lane, 10 + 4 * (2 + 2 * m)), 65 + 2 * m + shift) << lane << " region " << m;
            EXPECT_EQ(entry(lane, 10 + 4 * (3 + 2 * m)), 67 + 2 * m + shift) << lane << " region " << m;
        }
        EXPECT_EQ(entry(lane, 10 + 4 * 16), 79 + shift);
        EXPECT_EQ(entry(lane, 10 + 4 * 17), 82 + shift);
        for (std::uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(entry(lane, 128 + 24 * k), R(l, k));
            EXPECT_EQ(entry(lane, 128 + 24 * k + 4), R(l, k) + 2);
        }
    }
    EXPECT_EQ(entry(1, 256), 66u);
    EXPECT_EQ(GetBe(o.data[0] + 256), 0xFFFFFFFFu) << "no bad list on lane 0";
    const auto p65 = h.Translate(65);
    EXPECT_EQ(p65, (std::array<unsigned long, 4>{65, 67, 65, 65}));
    auto& s = dynamic_cast<Pratterly2SchemeBase&>(*h.Scheme());
    EXPECT_EQ(s.Search_Valid_Block(1, 66), 67u);
    EXPECT_EQ(s.Search_Valid_Block(0, 66), 66u);
    EXPECT_EQ(s.Assign_Dynamic_Region(1, 65, 2), 67u);
    EXPECT_EQ(s.Assign_Dynamic_Region(1, 64, 3), 67u);
    schemetest::ExpectClean(h);
}

// ---- translation ----

struct TranslateCase {
    const char* name;
    Layout layout;
    std::vector<std::uint32_t> bad;   // lane 1's
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map;   // logical -> lane 1's physical
};

const std::vector<TranslateCase>& TranslateCases()
{
    static const std::vector<TranslateCase> cases = {
        {"t33_gap_onto_192", {k0x33, 3, 2048}, {}, {{81, 81}, {82, 192}, {150, 192}, {191, 192}, {192, 192}, {193, 193}}},
        {"t33_small_regions_past_66", {k0x33, 3, 2048}, {66}, {{64, 64}, {65, 67}, {66, 68}, {78, 80}, {79, 81}, {81, 83}}},
        {"t33_first_area_clamped", {k0x33, 3, 2048}, {10}, {{9, 9}, {10, 11}, {63, 64}, {64, 64}}},
        {"t33_area_ends", {k0x33, 3, 2048}, {448, 512}, {{447, 447}, {448, 448}, {511, 511}, {512, 512}, {523, 523}}},
        // Final area: a result at N clamps to N - 1 instead of a range error.
        {"t33_final_area_clamped", {k0x33, 3, 2048}, {2047}, {{2046, 2046}, {2047, 2047}, {1718, 1718}}},
        {"t33_language_runs", {k0x33, 3, 2048}, {525}, {{524, 526}, {525, 527}, {526, 528}, {527, 529}, {528, 530}, {591, 591}, {592, 592}}},
        {"t41_gap_onto_128", {k0x41, 4, 2048}, {}, {{65, 65}, {78, 78}, {79, 79}, {80, 80}, {87, 87}, {88, 128}, {127, 128}, {128, 128}, {129, 129}}},
        // 66 .. 79 are the seven 2-block regions (block - 66) / 2.
        {"t41_regions_past_67", {k0x41, 4, 2048}, {67}, {{65, 65}, {66, 68}, {67, 69}, {78, 80}, {79, 81}, {80, 82}, {83, 85}, {84, 86}, {87, 89}}},
        {"t41_last_region_clamped", {k0x41, 5, 2560}, {2559}, {{2558, 2558}, {2559, 2559}, {2560 - 398 * 5, 2560 - 398 * 5}}},
    };
    return cases;
}

class Pratterly2Translate : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(Pratterly2Translate, LaneOneAndTheOthers)
{
    const TranslateCase& tc = GetParam();
    SchemeHarness h(CaseOf(tc.name, tc.layout, BadLists{{{}, tc.bad, {}, {}}}, 1));
    Start(h, tc.layout.langs);
    ASSERT_FALSE(h.Detect());
    for (auto [logical, phys] : tc.map) {
        const auto p = h.Translate(logical);
        EXPECT_EQ(p[1], phys) << "logical " << logical;
        const std::uint32_t plain = tc.layout.id == k0x33 && logical >= 82 && logical <= 192   ? 192
                                    : tc.layout.id == k0x41 && logical >= 88 && logical <= 128 ? 128
                                                                                              : logical;
        EXPECT_EQ(p[0], plain) << "logical " << logical << " without bad blocks";
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pratterly2Translate, ::testing::ValuesIn(TranslateCases()),
                         [](const ::testing::TestParamInfo<TranslateCase>& i) { return i.param.name; });

// ---- moved table addresses ----

// Lane 1 has bad block 66 (logical 66 on 68, 81 on 83). The table words sit
// in page 1 of their blocks; the codes' blocks hold 0x5A until moved.
TEST(Pratterly2, MovedAddressesAndTheirCodes)
{
    const Layout l{k0x33, 3, 2048};
    SchemeHarness h(CaseOf("moved", l, BadLists{{{}, {66}, {}, {}}}));
    const Geometry& g = h.Case().geo;
    const std::uint32_t mbb = MainBlockBytes(g);
    const std::uint32_t at = g.PageBytes() + 8;   // page 1, byte 8
    const std::uint32_t table = R(l, 1);          // R_1 + 0: codes in R_1 + 2
    const std::uint32_t words[] = {66 * mbb + 0x10, 100 * mbb, 2048 * mbb + 4, 0xFFFFFFFFu, 70 * mbb + 3};
    const std::size_t bb = static_cast<std::size_t>(g.BlockBytes());
    Prepare(h, 3);
    EditImage(h, 0, l.n - 1, [&](std::uint8_t* b, std::uint32_t block) {
        if (block == table || block == 79) {
            std::memset(b, 0xFF, bb);
            for (std::size_t i = 0; i < std::size(words); ++i) PutBe(b + at + 4 * i, words[i]);
        }
        if (block == table + 2 || block == 80) std::memset(b, 0x5A, bb);
    });
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());

    auto expectWord = [&](std::uint32_t tableBlock, std::uint32_t codeBlock, int lane, std::size_t i, std::uint32_t want) {
        const Bytes t = LaneBytes(h, PageOf(h, tableBlock, 1), lane);
        const Bytes c = LaneBytes(h, PageOf(h, codeBlock, 1), lane);
        const std::uint32_t pos = 8 + 4 * static_cast<std::uint32_t>(i);
        EXPECT_EQ(GetBe(t.data() + pos), want) << tableBlock << " lane " << lane << " word " << i;
        std::array<std::uint8_t, 4> code{0x5A, 0x5A, 0x5A, 0x5A};
        if (want != words[i]) {
            std::uint8_t be[4];
            PutBe(be, want);
            code = ReferenceParity(be, 4);
        }
        EXPECT_EQ(Bytes(c.begin() + pos, c.begin() + pos + 4), Bytes(code.begin(), code.end()))
            << codeBlock << " lane " << lane << " word " << i;
    };
    for (int lane = 0; lane < 4; ++lane) {
        const bool moved66 = lane == 1;
        // Region table: each word follows its block's translation.
        expectWord(table, table + 2, lane, 0, moved66 ? 68 * mbb + 0x10 : words[0]);
        expectWord(table, table + 2, lane, 1, 192 * mbb);   // 100 lies on 192 everywhere
        expectWord(table, table + 2, lane, 2, words[2]);    // past the device: kept
        expectWord(table, table + 2, lane, 3, words[3]);    // no address: kept
        expectWord(table, table + 2, lane, 4, moved66 ? 72 * mbb + 3 : words[4]);
        // Block 79's table: every word into logical 81's block.
        const std::uint32_t b81 = moved66 ? 83 : 81;
        expectWord(79, 80, lane, 0, b81 * mbb + 0x10);
        expectWord(79, 80, lane, 2, words[2]);
        expectWord(79, 80, lane, 3, words[3]);
        expectWord(79, 80, lane, 4, b81 * mbb + 3);
    }
    // The image's own bytes are never changed.
    EXPECT_EQ(GetBe(h.ImagePage(table, 1).data() + 8), words[0]);
    schemetest::ExpectClean(h);
}

// 0x41: the table of block 84 moves into logical 86's block, codes in 85.
TEST(Pratterly2, SecondLayoutMovesBlock84IntoLogical86)
{
    const Layout l{k0x41, 4, 2048};
    SchemeHarness h(CaseOf("moved41", l, BadLists{{{}, {}, {67}, {}}}));
    const Geometry& g = h.Case().geo;
    const std::uint32_t mbb = MainBlockBytes(g);
    const std::size_t bb = static_cast<std::size_t>(g.BlockBytes());
    Prepare(h, 4);
    EditImage(h, 80, 85, [&](std::uint8_t* b, std::uint32_t block) {
        std::memset(b, block == 81 || block == 85 ? 0x5A : 0xFF, bb);
        if (block == 80 || block == 84) PutBe(b, 3 * mbb + 0x20);
    });
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    for (int lane = 0; lane < 4; ++lane) {
        for (auto [tableBlock, codeBlock, target] : {std::array<std::uint32_t, 3>{80, 81, 82}, {84, 85, 86}}) {
            const std::uint32_t phys = static_cast<std::uint32_t>(h.Translate(target)[static_cast<std::size_t>(lane)]);
            EXPECT_EQ(phys, lane == 2 ? target + 2 : target);
            const Bytes t = LaneBytes(h, PageOf(h, tableBlock, 0), lane);
            const Bytes c = LaneBytes(h, PageOf(h, codeBlock, 0), lane);
            std::uint8_t be[4];
            PutBe(be, phys * mbb + 0x20);
            EXPECT_EQ(Bytes(t.begin(), t.begin() + 4), Bytes(be, be + 4)) << tableBlock << " lane " << lane;
            const auto code = ReferenceParity(be, 4);
            EXPECT_EQ(Bytes(c.begin(), c.begin() + 4), Bytes(code.begin(), code.end())) << codeBlock << " lane " << lane;
            EXPECT_EQ(c[4], 0x5A);
        }
    }
    schemetest::ExpectClean(h);
}

// ---- blocks that would be shared ----

struct SharedCase {
    const char* name;
    std::vector<std::uint32_t> bad;   // lane 1's (socket 3)
    std::uint32_t dataBlock;          // an image block left with data (0: none)
    std::uint32_t failedBlock;        // the logical block the lane fails on (0: none)
};

const SharedCase kShared[] = {
    // Bad 10: logical 64 clamps onto 64, which holds logical 63.
    {"clamped_tail_with_data", {10}, 64, 64},
    {"clamped_tail_erased", {10}, 0, 0},
    // The collapsed range holds data: every lane, bad blocks or not.
    {"collapsed_range_with_data", {}, 100, 100},
    // 192 is bad: logical 192 has nowhere to go.
    {"bad_target_with_data", {192}, 192, 192},
    {"bad_target_erased", {192}, 0, 0},
};

class Pratterly2Shared : public ::testing::TestWithParam<SharedCase> {};

TEST_P(Pratterly2Shared, ErasedPagesSkippedDataFailsTheLane)
{
    const SharedCase& sc = GetParam();
    const Layout l{k0x33, 3, 2048};
    SchemeHarness h(CaseOf(sc.name, l, BadLists{{{}, sc.bad, {}, {}}}, 1));
    Prepare(h, 3);
    // The clamped tail of 1 .. 64 and a bad target are erased unless named.
    const std::size_t bb = static_cast<std::size_t>(h.Case().geo.BlockBytes());
    EditImage(h, 64, 64, [&](std::uint8_t* b, std::uint32_t) { std::memset(b, 0xFF, bb); });
    EditImage(h, 192, 192, [&](std::uint8_t* b, std::uint32_t) { std::memset(b, 0xFF, bb); });
    if (sc.dataBlock)
        EditImage(h, sc.dataBlock, sc.dataBlock, [&](std::uint8_t* b, std::uint32_t) { std::memset(b, 0x3C, bb); });
    h.Run();
    const bool all = sc.dataBlock == 100;
    const unsigned failed = !sc.failedBlock ? 0u : all ? 0xFu : 0x2u;
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu & ~failed);
    if (sc.failedBlock) {
        const std::string line = "Pratterly2 logical block " + std::to_string(sc.failedBlock) +
                                 " has no block of its own on Skt3";
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), line)) << line;
        ASSERT_FALSE(h.Host().FailReports().empty());
        const auto& r = h.Host().FailReports().front();
        EXPECT_EQ(r.op, 6);
        EXPECT_EQ(r.address, std::uint64_t{sc.failedBlock} << 12);
    } else {
        EXPECT_TRUE(h.Host().FailReports().empty());
        // The block stays with its owner: 63's data on 64, 192's nowhere.
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(h.ProgrammedAt(lane, 100), -1);
            EXPECT_EQ(h.ProgrammedAt(lane, 192), skiptest::Contains(sc.bad, 192) && lane == 1 ? -1 : 192);
        }
        if (skiptest::Contains(sc.bad, 10)) {
            EXPECT_EQ(h.ProgrammedAt(1, 63), 64);
            EXPECT_EQ(h.ProgrammedAt(1, 64), -1);
        }
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pratterly2Shared, ::testing::ValuesIn(kShared),
                         [](const ::testing::TestParamInfo<SharedCase>& i) { return i.param.name; });

// ---- regions that do not fit ----

std::vector<std::uint32_t> EveryOther(std::uint32_t from, std::uint32_t to)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t b = from; b <= to; b += 2) v.push_back(b);
    return v;
}

TEST(Pratterly2, RegionsPastTheirAreaFailTheLane)
{
    const Layout l{k0x33, 3, 2048};
    // Lane 0: no two good blocks side by side from 66 to 190, so region 0
    // would start at 191 and run into the fixed block 192. Lane 3: none in
    // the run part of language region 2.
    const std::uint32_t r2 = R(l, 2);
    SchemeHarness h(CaseOf("past", l, BadLists{{EveryOther(66, 190), {}, {}, EveryOther(r2, r2 + 66)}}, 1, 70));
    Start(h, 3);
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0x6u);
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Pratterly2 region from block 65 does not fit on Skt4"));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(),
                                 "Pratterly2 region from block " + std::to_string(r2) + " does not fit on Skt1"));
    // Failed lanes still translate inside the device.
    for (std::uint32_t k = 0; k < l.n; k += 7) {
        const auto p = h.Translate(k);
        for (auto x : p) ASSERT_LT(x, l.n) << k;
    }
    schemetest::ExpectClean(h);
}

// ---- refusals ----

Geometry OnePage(Geometry g)
{
    g.pages_per_blk = 1;
    return g;
}

struct RefusalCase {
    const char* name;
    Layout layout;
    std::vector<std::pair<std::string, unsigned long>> settings;   // replace the language count when given
    std::uint32_t imageBlocks;   // 0: the device
    std::uint32_t workSlots;     // 0: what the layout needs
    const char* text;            // null: accepted
    Geometry geo = Part(2048, 1);
    bool noLanguageCnt = false;
};

const std::vector<RefusalCase>& Refusals()
{
    static const std::vector<RefusalCase> cases = {
        {"p33_2037_blocks", {k0x33, 3, 2037}, {}, 0, 0, "Device too small for the Pratterly2 layout", Part(2037, 1)},
        {"p33_2038_blocks", {k0x33, 3, 2038}, {}, 0, 0, nullptr, Part(2038, 1)},
        {"p41_5_on_2048", {k0x41, 5, 2048}, {}, 0, 0, "Device too small for the Pratterly2 layout"},
        {"p41_4_on_2041", {k0x41, 4, 2041}, {}, 0, 0, "Device too small for the Pratterly2 layout", Part(2041, 1)},
        {"p41_4_on_2042", {k0x41, 4, 2042}, {}, 0, 0, nullptr, Part(2042, 1)},
        {"p41_5_on_2440", {k0x41, 5, 2440}, {}, 0, 0, nullptr, Part(2440, 1)},
        {"p41_count_3", {k0x41, 3, 2048}, {}, 0, 0, "Parameter out of range: Pratterly2 - language cnt "},
        {"p41_count_6", {k0x41, 6, 2048}, {}, 0, 0, "Parameter out of range: Pratterly2 - language cnt "},
        {"p41_count_missing", {k0x41, 4, 2048}, {}, 0, 0, "Missing parameter: Pratterly2 - language cnt", Part(2048, 1), true},
        {"p33_work_area_99", {k0x33, 3, 2048}, {}, 0, 99, "Work Space not large enough for the Pratterly2 tables"},
        {"p41_5_work_area_169", {k0x41, 5, 2440}, {}, 0, 169, "Work Space not large enough for the Pratterly2 tables", Part(2440, 1)},
        {"p41_4_work_area_140", {k0x41, 4, 2048}, {}, 0, 140, nullptr},
        // The last table block of 0x33 is R_2 + 69 = 1389.
        {"p33_image_1389", {k0x33, 3, 2048}, {}, 1389, 0, "Image too small for the Pratterly2 tables"},
        {"p33_image_1390", {k0x33, 3, 2048}, {}, 1390, 0, nullptr},
        // 256 + 4 x 81 bytes of management page on a 512-byte page.
        {"p33_page_too_small", {k0x33, 3, 2048}, {}, 0, 0, "Page too small for the Pratterly2 management page",
         OnePage(Geometry::SmallPage512(2048, 80))},
        // 2048 blocks of 1024 pages: 8 GiB of main bytes; one image block
        // is enough to get there.
        {"p33_addresses_past_32_bits", {k0x33, 3, 2048}, {}, 1, 0, "Device too large for 32-bit Pratterly2 addresses",
         Part(2048, 1024)},
    };
    return cases;
}

class Pratterly2Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Pratterly2Refusal, RefusedAtInitialiseOrAccepted)
{
    const RefusalCase& rc = GetParam();
    const Geometry& g = rc.geo;
    SchemeCase c = MakeCase(rc.name, rc.layout.id, g, rc.imageBlocks ? rc.imageBlocks : g.dev_blocks);
    if (rc.layout.id == k0x41 && !rc.noLanguageCnt) c.settings.push_back({kLanguageCnt, rc.layout.langs});
    SchemeHarness h(c);
    GiveWorkArea(h, rc.workSlots ? rc.workSlots : WorkSlots(rc.layout.id, rc.layout.langs));
    h.Construct();
    if (!rc.text) {
        h.Initialize();
        EXPECT_FALSE(h.Detect());
    } else {
        const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, rc.text);
        EXPECT_EQ(e.file, rc.layout.id == k0x33 ? "bbm\\BBMgr_Pratterly2" : "bbm\\BBMgr_Pratterly2_1_27");
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pratterly2Refusal, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return i.param.name; });

TEST(Pratterly2, NoHostMemoryForTheManagementPages)
{
    SchemeHarness h(CaseOf("nomem", {k0x33, 3, 2048}, {}, 1));
    GiveWorkArea(h, 100);
    h.Construct();
    h.Host().FailAllocFrom(1);
    const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "No enough memory allocated");
    h.Host().FailAllocFrom(0);
    schemetest::ExpectClean(h);
}

TEST(Pratterly2, BlockSixtyFiveSelectedAndDestructorLines)
{
    for (Layout l : {Layout{k0x33, 3, 2048}, Layout{k0x41, 4, 2048}}) {
        SchemeHarness h(CaseOf("select", l, {}, 1));
        h.Host().SelectBlock(1, 65, false);
        Start(h, l.langs);
        EXPECT_TRUE(h.Host().IsSelected(1, 65));
        EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), "map 1 block 65 in")) << "selection log";
        EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), l.n);
        EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), l.n);
        schemetest::ExpectClean(h);
        const std::string line = l.id == k0x33 ? "BBMgr_Pratterly2: dtor" : "BBMgr_Pratterly2_1: dtor";
        EXPECT_EQ(skiptest::ConsoleCount(line), 1u) << line;
        EXPECT_EQ(skiptest::ConsoleCount("BBMgr_Skip: dtor"), 1u);
    }
}

}  // namespace
