// The MLC skip schemes: skip layout, the pages of logical block 0 each one
// leaves erased, the blank-page skip of MLC3 while programming only, and
// read-back of every page.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

#include "../skipfamily/SkipFamilyTestUtil.h"
#include "ProgAPI.h"

namespace {

using namespace skipfamily;

// 128 pages per block, so pages 126 and 127 exist.
Geometry Mlc128(std::uint32_t devBlocks) { return {devBlocks, 128, 512, 16, 8, 4}; }

struct Family {
    unsigned long id;
    const char* name;
    const char* cls;
    std::set<std::uint32_t> emptyPages;   // of logical block 0
};

// Test output names the case, not its bytes.
void PrintTo(const Family& c, std::ostream* os) { *os << c.cls; }

const Family kFixed[] = {
    {0x62, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC", {2, 3, 4, 5, 126, 127}},
    {0x8A, "Skip bad blocks MLC2", "BBMgr_Skip_MLC2", {4, 5, 6, 7, 8, 9, 126, 127}},
    {0xB0, "Skip bad blocks MLC4", "BBMgr_Skip_MLC4", {4, 5, 6, 7, 8, 9, 126, 127}},
    {0xBA, "Skip bad blocks MLC5", "BBMgr_Skip_MLC5", {4, 5, 6, 7, 8, 9, 126, 127}},
};

class FixedEmptyPages : public ::testing::TestWithParam<Family> {};

TEST_P(FixedEmptyPages, Block0KeepsItsListedPagesErased)
{
    const Family& f = GetParam();
    SchemeHarness h(MakeCase(f.cls, f.id, Mlc128(24), 5, {{{3}, {}, {0, 7}, {1, 2}}}));
    h.Run();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), std::string("Bad blocking scheme = ") + f.name));
    EXPECT_EQ(h.Host().LanesInJob(), 0xBu) << "lane 2 has a bad block 0";
    ExpectSkipLayout(h, 5);
    for (int lane : {0, 1, 3}) {
        const auto& b0 = h.Device(lane).blocks.at(static_cast<std::uint32_t>(h.ProgrammedAt(lane, 0)));
        for (std::uint32_t p = 0; p < 128; ++p)
            EXPECT_EQ(b0.pages.count(p), f.emptyPages.count(p) ? 0u : 1u) << f.cls << " lane " << lane << " page " << p;
        const auto& b1 = h.Device(lane).blocks.at(static_cast<std::uint32_t>(h.ProgrammedAt(lane, 1)));
        EXPECT_EQ(b1.pages.size(), 128u) << "other blocks get every page";
    }
    // Read-back covers the erased pages too: they come back as 0xFF, not
    // left untouched (0x00) in the window.
    const std::size_t pageBytes = h.Case().geo.PageBytes();
    for (std::uint32_t p : f.emptyPages) {
        const auto first = h.ReadBack().begin() + static_cast<std::ptrdiff_t>(p * pageBytes);
        EXPECT_TRUE(std::all_of(first, first + static_cast<std::ptrdiff_t>(pageBytes),
                                [](std::uint8_t b) { return b == 0xFF; }))
            << f.cls << " page " << p;
    }
    const std::size_t block1 = 128 * pageBytes;
    EXPECT_TRUE(std::equal(h.ReadBack().begin() + static_cast<std::ptrdiff_t>(block1), h.ReadBack().end(),
                           h.Host().Image().begin() + static_cast<std::ptrdiff_t>(block1)));
    schemetest::ExpectClean(h);
    EXPECT_TRUE(ConsoleHas(std::string(f.cls) + ": dtor"));
    EXPECT_TRUE(ConsoleHas("BadBlockMgr: dtor"));
    EXPECT_FALSE(ConsoleHas("BBMgr_Skip: dtor"));
}

INSTANTIATE_TEST_SUITE_P(Mlc, FixedEmptyPages, ::testing::ValuesIn(kFixed),
                         [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.cls); });

TEST(Mlc, PageRulesAsListed)
{
    struct Row {
        unsigned long id;
        std::uint32_t block, page;
        bool data;
    };
    const Row rows[] = {
        {0x62, 0, 1, true},  {0x62, 0, 6, true},  {0x62, 0, 2, false},  {0x62, 0, 127, false}, {0x62, 1, 2, true},
        {0x8A, 0, 3, true},  {0x8A, 0, 10, true}, {0x8A, 0, 4, false},  {0x8A, 0, 9, false},   {0x8A, 0, 126, false},
        {0xB0, 0, 9, false}, {0xBA, 0, 10, true}, {0x8A, 1, 126, true},
    };
    for (const Row& r : rows) {
        SchemeHarness h(MakeCase("rule", r.id, Mlc128(16), 4));
        h.Construct();
        h.Initialize();
        h.Detect();
        ImagePageInfo w = h.Host().MakeWindow(0, 4);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        unsigned char* data[4] = {};
        h.Scheme()->PageDataGet(r.block, r.page, mode, data, w);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        for (unsigned char* d : data)
            EXPECT_EQ(d != nullptr, r.data)
                << std::hex << r.id << std::dec << " block " << r.block << " page " << r.page;
        // Read-back gets its place in the window either way.
        unsigned char* dest = nullptr;
        h.Scheme()->PageDataGetRead(r.block, r.page, dest, w);
        EXPECT_EQ(dest, w.beg_data_p + (r.block * 128 + r.page) * 528);
        schemetest::ExpectClean(h);
    }
}

// An image with erased pages: all 0xFF at (0, 3) and (2, 0); (1, 5) is all
// 0xFF but for its last byte.
void PlantBlankPages(SchemeHarness& h)
{
    const Geometry& g = h.Case().geo;
    std::vector<std::uint8_t> img = h.Host().Image();
    auto page = [&](std::uint32_t b, std::uint32_t p) {
        return img.begin() + static_cast<std::ptrdiff_t>((b * g.pages_per_blk + p) * g.PageBytes());
    };
    std::fill(page(0, 3), page(0, 4), 0xFF);
    std::fill(page(2, 0), page(2, 1), 0xFF);
    std::fill(page(1, 5), page(1, 6), 0xFF);
    *(page(1, 6) - 1) = 0xFE;
    h.Host().SetImage(std::move(img), g.PageBytes(), g.pages_per_blk);
}

void ProgramVerifyRead(SchemeHarness& h)
{
    h.Construct();
    h.Initialize();
    if (h.Detect()) return;
    h.Erase();
    h.Host().SetCurrentOp(HOST_OP_PROGRAM);
    h.Program();
    h.Host().SetCurrentOp(HOST_OP_PROGRAM_JOB);
    EXPECT_EQ(h.Verify(), 0u);
    h.Read();
}

TEST(Mlc3, BlankPagesStayErasedWhileProgramming)
{
    SchemeHarness h(MakeCase("mlc3", 0x8B, Geometry::ThisPart(16, 4), 4, {{{1}, {}, {5}, {}}}));
    PlantBlankPages(h);
    ProgramVerifyRead(h);
    ExpectSkipLayout(h, 4);
    for (int lane = 0; lane < 4; ++lane) {
        const auto& dev = h.Device(lane);
        auto pages = [&](std::uint32_t k) -> const auto&
        {
            return dev.blocks.at(static_cast<std::uint32_t>(h.ProgrammedAt(lane, k))).pages;
        };
        EXPECT_EQ(pages(0).count(3), 0u) << "lane " << lane;
        EXPECT_EQ(pages(0).count(2), 1u);
        EXPECT_EQ(pages(2).count(0), 0u);
        EXPECT_EQ(pages(1).count(5), 1u) << "one byte other than 0xFF is programmed";
        EXPECT_EQ(pages(3).size(), 64u);
    }
    EXPECT_TRUE(ConsoleHas("Page Skip on Blk = 0, Page = 3"));
    EXPECT_TRUE(ConsoleHas("Page Skip on Blk = 2, Page = 0"));
    EXPECT_FALSE(ConsoleHas("Page Skip on Blk = 1, Page = 5"));
    EXPECT_EQ(ConsoleCount("Page Skip on Blk = 0, Page = 3"), 1u) << "only the program walk skips";
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, h.Case().imageBlocks));
    schemetest::ExpectClean(h);
    EXPECT_TRUE(ConsoleHas("BBMgr_Skip_MLC3: dtor"));
}

TEST(Mlc3, OnlyTheProgramOperationSkips)
{
    SchemeHarness h(MakeCase("mlc3_ops", 0x8B, Geometry::LargePage2k(16, 4), 4));
    PlantBlankPages(h);
    h.Construct();
    h.Initialize();
    h.Detect();
    ImagePageInfo w = h.Host().MakeWindow(0, 4);
    for (std::uint32_t op : {HOST_OP_PROGRAM, HOST_OP_PROGRAM_JOB, HOST_OP_VERIFY_JOB, 6u}) {
        h.Host().SetCurrentOp(op);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        unsigned char* data[4] = {};
        h.Scheme()->PageDataGet(0, 3, mode, data, w);
        for (unsigned char* d : data) EXPECT_EQ(d == nullptr, op == HOST_OP_PROGRAM) << "operation " << op;
        h.Scheme()->PageDataGet(0, 2, mode, data, w);
        EXPECT_NE(data[0], nullptr);
    }
    schemetest::ExpectClean(h);
}

// On a 16-bit bus a page is twice its word count in bytes: data in the
// second half keeps the page programmed.
TEST(Mlc3, Bus16ComparesTheWholePage)
{
    SchemeHarness h(MakeCase("mlc3_bus16", 0x8B, Geometry::Bus16(16, 4), 3));
    const Geometry& g = h.Case().geo;
    std::vector<std::uint8_t> img = h.Host().Image();
    const std::size_t pb = g.PageBytes();
    std::fill(img.begin() + static_cast<std::ptrdiff_t>(1 * pb), img.begin() + static_cast<std::ptrdiff_t>(2 * pb),
              0xFF);   // (0, 1) erased
    // (0, 2): the first (main + spare words) bytes erased, data after them.
    std::fill(img.begin() + static_cast<std::ptrdiff_t>(2 * pb),
              img.begin() + static_cast<std::ptrdiff_t>(2 * pb + g.page_words + g.spare_words), 0xFF);
    h.Host().SetImage(std::move(img), g.PageBytes(), g.pages_per_blk);
    ProgramVerifyRead(h);
    const auto& pages = h.Device(0).blocks.at(0).pages;
    EXPECT_EQ(pages.count(1), 0u);
    EXPECT_EQ(pages.count(2), 1u);
    EXPECT_EQ(pages.at(2), h.ImagePage(0, 2));
    schemetest::ExpectClean(h);
}

TEST(Mlc, TranslationRunsPastTheDeviceOnAnyLane)
{
    // Lane 1 leaves the job for its bad block 0, but its list stays.
    SchemeHarness h(MakeCase("past_end", 0x62, Geometry::SmallPage512(16, 4), 8, {{{3, 4, 10}, {0, 6, 7, 8}, {}, {}}}));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Host().LanesInJob(), 0xDu);
    const unsigned long logical[] = {0, 2, 3, 7, 8};
    const unsigned long lane0[] = {0, 2, 5, 9, 11};
    for (std::size_t i = 0; i < std::size(logical); ++i) EXPECT_EQ(h.Translate(logical[i])[0], lane0[i]);
    const auto t11 = h.Translate(11);
    EXPECT_EQ(t11[0], 14u);
    EXPECT_EQ(t11[1], 15u);
    // Logical 12 would fit on lane 0 (15) but runs past the device on lane
    // 1, which is out of the job.
    const auto e = HostErrorOf([&] { h.Translate(12); });
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 8u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 8u);
    schemetest::ExpectClean(h);
}

TEST(Mlc, RandomBadBlockListsKeepTheInvariants)
{
    for (unsigned long id : {0x62ul, 0x8Aul, 0x8Bul, 0xB0ul, 0xBAul})
        for (const RandomGeometry& geo : kRandomGeometries)
            for (unsigned seed = 1; seed <= 2; ++seed) {
                SchemeCase c = RandomCase(std::string(geo.label) + "_" + std::to_string(id), id, geo.g, geo.img,
                                          seed * 31 + static_cast<unsigned>(id));
                SchemeHarness h(c);
                ProgramVerifyRead(h);
                EXPECT_EQ(h.Host().LanesInJob(), LanesLeftByBaseCheck(c)) << c.name;
                ExpectSkipLayout(h, std::min(c.imageBlocks, c.geo.dev_blocks - c.geo.blk_bad_max));
                schemetest::ExpectClean(h);
            }
}

}   // namespace
