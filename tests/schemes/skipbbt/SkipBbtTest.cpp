// "Skip BBT": the translation table in logical block 0 of every socket and
// the blocks switched out from "Special partition end block" up.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "TableTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using tabletest::Bytes;

constexpr unsigned long kId = 0xF7;

constexpr skiptest::CaseFor Case{kId};

// Block-0 page `page` of a lane: entries 0 .. D - n - 1 (D data blocks, n
// the lane's bad blocks), each the lane's physical block of that logical
// block, high byte first, E = main / 2 to a page; FF elsewhere.
Bytes ExpectedTablePage(const Geometry& g, const std::vector<std::uint32_t>& bad, std::uint32_t page)
{
    const std::uint32_t main = g.page_words * g.WordBytes();
    const std::uint32_t perPage = main / 2;
    const std::uint32_t data = g.dev_blocks - g.blk_bad_max;
    const std::uint32_t written = data > bad.size() ? data - static_cast<std::uint32_t>(bad.size()) : 0;
    Bytes out(g.PageBytes(), 0xFF);
    for (std::uint32_t i = page * perPage; i < (page + 1) * perPage && i < written; ++i) {
        const std::uint32_t phys = skiptest::NthGoodFrom(bad, 0, i);
        out[2 * (i - page * perPage)] = static_cast<std::uint8_t>(phys >> 8);
        out[2 * (i - page * perPage) + 1] = static_cast<std::uint8_t>(phys);
    }
    return out;
}

TEST(SkipBbt, TableOfThisPartByteForByte)
{
    const Geometry g = Geometry::ThisPart(2048, 40);
    SchemeHarness h(Case("table", g, 1, {{{3, 10}, {}, {2047}, {}}}));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    const Bytes p0 = tabletest::PageFor(h, 0, 0, 0);
    // Entries 0-2 are 0, 1, 2; 3 is 4; 4-8 are 5-9; 9 is 11.
    const Bytes lit = {0, 0, 0, 1, 0, 2, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 11};
    EXPECT_TRUE(std::equal(lit.begin(), lit.end(), p0.begin()));
    // 2008 data blocks, two bad: entries 2006 and 2007 stay FF.
    EXPECT_EQ(p0[2 * 2005], 0x07);
    EXPECT_EQ(p0[2 * 2005 + 1], 0xD7);   // logical 2005 on block 2007
    EXPECT_EQ(p0[2 * 2006], 0xFF);
    EXPECT_EQ(p0[2 * 2007 + 1], 0xFF);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(tabletest::FirstDiff(tabletest::PageFor(h, lane, 0, 0), ExpectedTablePage(g, h.Case().bad[lane], 0)),
                  -1)
            << lane;
        // Pages 1 and up are all FF on this part.
        for (unsigned long p : {1ul, 2ul, 63ul}) {
            const Bytes later = tabletest::PageFor(h, lane, 0, p);
            EXPECT_TRUE(std::all_of(later.begin(), later.end(), [](std::uint8_t b) { return b == 0xFF; })) << p;
        }
    }
    schemetest::ExpectClean(h);
}

struct EndCase {
    const char* name;
    bool set;
    unsigned long value;
    std::size_t outs;
    unsigned long firstOut;
};

// Test output names the case, not its bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SkipBbtEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SkipBbtEnd, BlocksFromTheEndBlockUpAreSwitchedOut)
{
    const EndCase& e = GetParam();
    SchemeCase c = Case(e.name, Geometry::ThisPart(2048, 40), 1, {});
    if (e.set) c.settings.push_back({"Special partition end block", e.value});
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    const auto& changes = h.Host().SelectionChanges();
    ASSERT_EQ(changes.size(), e.outs + 1);
    for (std::size_t i = 0; i < e.outs; ++i)
        EXPECT_EQ(changes[i], "map 1 block " + std::to_string(e.firstOut + i) + " out");
    EXPECT_EQ(changes.back(), "map 1 block 0 in");
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Settings, SkipBbtEnd,
                         ::testing::Values(EndCase{"absent", false, 0, 0, 0}, EndCase{"at_1500", true, 1500, 548, 1500},
                                           // Kept in 16 bits: 70000 is 4464, past the device.
                                           EndCase{"wraps_to_4464", true, 70000, 0, 0},
                                           EndCase{"wraps_into_device", true, 65536 + 2040, 8, 2040}),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return i.param.name; });

TEST(SkipBbt, JobWritesTheTableInsteadOfImageBlock0)
{
    const Geometry g = Geometry::ThisPart(24, 4);
    const SchemeCase c = Case("job", g, 8, {{{}, {2}, {5, 6}, {1, 9, 12}}});
    SchemeHarness h(c);
    h.Run();
    ASSERT_EQ(h.Host().LanesInJob(), 0xFu);
    for (int lane = 0; lane < 4; ++lane) {
        ASSERT_EQ(h.ProgrammedAt(lane, 0), 0);
        EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, 0, 0), ExpectedTablePage(g, c.bad[lane], 0)), -1);
        EXPECT_EQ(tabletest::Programmed(h, lane, 0, 5), Bytes(g.PageBytes(), 0xFF));
        for (std::uint32_t k = 1; k < 8; ++k) {
            const auto at = h.ProgrammedAt(lane, k);
            ASSERT_EQ(at, skiptest::NthGoodFrom(c.bad[lane], 0, k));
            EXPECT_EQ(tabletest::Programmed(h, lane, static_cast<std::uint32_t>(at), 3), h.ImagePage(k, 3));
        }
    }
    schemetest::ExpectClean(h);
}

TEST(SkipBbt, TableOverSeveralPages)
{
    // 512-byte pages hold 256 entries; 532 blocks less 20 leave 512 data
    // blocks, so the table's entry 512 opens a third page. A lane with
    // three bad blocks drops entries 509-511 from the second page.
    const Geometry g = Geometry::SmallPage512(532, 20);
    SchemeHarness h(Case("pages", g, 1, {{{}, {7, 8, 100}, {}, {}}}));
    h.Construct();
    h.Initialize();
    h.Detect();
    for (int lane : {0, 1})
        for (std::uint32_t p = 0; p < 4; ++p)
            EXPECT_EQ(tabletest::FirstDiff(tabletest::PageFor(h, lane, 0, p),
                                           ExpectedTablePage(g, h.Case().bad[lane], p)),
                      -1)
                << lane << " page " << p;
    const Bytes second = tabletest::PageFor(h, 1, 0, 1);
    EXPECT_EQ(second[2 * 252], 0x01);   // logical 508 on block 511
    EXPECT_EQ(second[2 * 252 + 1], 0xFF);
    EXPECT_EQ(second[2 * 253], 0xFF);
    const Bytes third = tabletest::PageFor(h, 0, 0, 2);
    EXPECT_TRUE(std::all_of(third.begin(), third.end(), [](std::uint8_t b) { return b == 0xFF; }));
    schemetest::ExpectClean(h);
}

TEST(SkipBbt, PagesOutsideTheImageAreRefusedForBlock0Too)
{
    SchemeHarness h(Case("range", Geometry::SmallPage512(64, 4), 4, {}));
    h.Construct();
    h.Initialize();
    h.Detect();
    // The base lookup runs first: a page past the block count is refused.
    EXPECT_EQ(skiptest::HostErrorOf([&] { tabletest::PageFor(h, 0, 0, 33); }).code, 40);
    schemetest::ExpectClean(h);
}

TEST(SkipBbt, RandomBadBlocksKeepTheInvariants)
{
    const auto check = [](SchemeHarness& h) {
        const Geometry& g = h.Case().geo;
        for (int lane = 0; lane < 4; ++lane) {
            if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, 0, 0),
                                           ExpectedTablePage(g, h.Case().bad[lane], 0)),
                      -1)
                << h.Case().name << " lane " << lane;
        }
    };
    tabletest::RandomInvariants("this_part", Case("", Geometry::ThisPart(32, 6), 10, {}), 6, {}, check);
    tabletest::RandomInvariants("512", Case("", Geometry::SmallPage512(64, 10), 40, {}), 6, {}, check);
    tabletest::RandomInvariants("bus16", Case("", Geometry::Bus16(40, 6), 12, {}), 6, {}, check);
}

}  // namespace
