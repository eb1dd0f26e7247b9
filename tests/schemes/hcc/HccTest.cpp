// "Skip HCC EFFS": the bad-block list page in the last page of logical
// block 0, with its CRC and 32-bit code, and the page sizes it needs.
#include <gtest/gtest.h>

#include <algorithm>

#include "BBMgr_Skip_HCC_EFFS.h"
#include "HccReference.h"
#include "TableTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using tabletest::Bytes;
using hccref::ExpectedListPage;
using hccref::RefCode;
using hccref::RefCrc;

// Runs the scheme and compares the page it puts at the end of logical block 0, byte by byte, with
// one built separately by ExpectedListPage from the lane's bad blocks. The code routine is also
// called directly, and some bytes are written out by hand so that the reference is checked too.
// FirstDiff gives -1 when two pages are equal. Most tests program the devices first; one asks the
// scheme for its pages right after Detect.
constexpr unsigned long kId = 0xA6;

// Ties the scheme id to the case builder, so the tests give only name, geometry, image size and
// bad blocks.
constexpr skiptest::CaseFor Case{kId};

// With a single bit k set, the code is just (k << 16) | (0xFFFF - k): bit 0 gives 0x0000FFFF and
// bit 1 gives 0x0001FFFE.
TEST(HccEffs, CodeExamples)
{
    SchemeHarness h(Case("code", Geometry::LargePage2k(16, 2), 1, {}));
    h.Construct();
    // The routine belongs to the concrete scheme, so the cast is valid only after Construct has
    // built a scheme with this id.
    auto& s = *static_cast<BBMgr_Skip_HCC_EFFS*>(h.Scheme());
    for (const auto& [bit, want] : {std::pair<unsigned, std::uint32_t>{0, 0x0000FFFF}, {1, 0x0001FFFE}}) {
        Bytes area(2048, 0);
        area[0] = static_cast<std::uint8_t>(1u << bit);
        std::uint8_t out[4] = {};
        s.CalculateECC_SpareArea(out, area.data(), 2048);
        EXPECT_EQ(tabletest::Le32(out), want);
        EXPECT_EQ(RefCode(area.data(), 2048), want);
        EXPECT_EQ(out[0], static_cast<std::uint8_t>(want)) << "least significant byte first";
    }
    schemetest::ExpectClean(h);
}

TEST(HccEffs, ListPagesByteForByte)
{
    const Geometry g = Geometry::ThisPart(400, 6);
    const SchemeCase c = Case("lists", g, 2, {{{}, {7, 300}, {12}, {5, 6, 399}}});
    SchemeHarness h(c);
    h.Run();
    ASSERT_EQ(h.Host().LanesInJob(), 0xFu);
    for (int lane = 0; lane < 4; ++lane) {
        const Bytes got = tabletest::Programmed(h, lane, 0, 63);
        EXPECT_EQ(tabletest::FirstDiff(got, ExpectedListPage(g.PageBytes(), skiptest::Sorted(c.bad[lane]))), -1) << lane;
        // The page just before the list must still be the image's own; only the last page is
        // replaced.
        EXPECT_EQ(tabletest::Programmed(h, lane, 0, 62), h.ImagePage(0, 62));
    }
    const Bytes two = tabletest::Programmed(h, 1, 0, 63);
    const Bytes lit = {0x42, 0x23, 0x1A, 0xBB};
    EXPECT_TRUE(std::equal(lit.begin(), lit.end(), two.begin()));
    // Little-endian 16-bit values: a count of 2, then block 7, then block 300, which is 0x012C and
    // so stored as 2C 01.
    const Bytes list = {0x02, 0x00, 0x07, 0x00, 0x2C, 0x01};
    EXPECT_TRUE(std::equal(list.begin(), list.end(), two.begin() + 8));
    // On this part the second magic and the code lie inside the main area.
    const Bytes tail = {0x53, 0x74, 0x98, 0x78};
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), two.begin() + 2056));
    // The second magic fills bytes 2056 to 2059, so the rest of the page from 2060 on stays
    // unwritten.
    EXPECT_TRUE(std::all_of(two.begin() + 2060, two.end(), [](std::uint8_t b) { return b == 0xFF; }));
    // No bad blocks: a zero count, then FF; the CRC covers both.
    const Bytes none = tabletest::Programmed(h, 0, 0, 63);
    EXPECT_EQ(none[8], 0x00);
    EXPECT_EQ(none[9], 0x00);
    EXPECT_TRUE(std::all_of(none.begin() + 10, none.begin() + 2052, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(tabletest::Le32(&none[4]), RefCrc(&none[8], 2040));
    schemetest::ExpectClean(h);
}

// The layout reaches byte 2059, so a 512-byte page cannot hold it and Initialize has to refuse the
// part before anything is programmed.
TEST(HccEffs, PageSizes)
{
    struct G {
        const char* name;
        Geometry geo;
        bool ok;
    };
    for (const G& c : {G{"2k", Geometry::LargePage2k(24, 4), true}, G{"bus16", Geometry::Bus16(24, 4), true},
                       G{"this_part", Geometry::ThisPart(24, 4), true},
                       G{"512", Geometry::SmallPage512(24, 4), false}}) {
        SchemeHarness h(Case(c.name, c.geo, 4, {{{3}, {}, {}, {}}}));
        if (c.ok) {
            h.Run();
            // The last page index comes from the geometry, because the parts need not have the
            // same number of pages per block.
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, 0, 0, c.geo.pages_per_blk - 1),
                                           ExpectedListPage(c.geo.PageBytes(), {3})),
                      -1)
                << c.name;
        } else {
            h.Construct();
            const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
            EXPECT_EQ(e.code, 552) << c.name;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(HccEffs, ListPagesAreBuiltWhateverTheBaseCheckSays)
{
    // Block 0 bad fails lane 0 in the base check; its page is built all the
    // same, and so are the others.
    const Geometry g = Geometry::LargePage2k(24, 4);
    SchemeHarness h(Case("base_fail", g, 4, {{{0, 9}, {4}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    // PageFor gets the page from the scheme without programming it, which is how the list of a
    // failed lane can still be seen. Block 0 itself is in that list.
    EXPECT_EQ(tabletest::FirstDiff(tabletest::PageFor(h, 0, 0, 63), ExpectedListPage(g.PageBytes(), {0, 9})), -1);
    EXPECT_EQ(tabletest::FirstDiff(tabletest::PageFor(h, 1, 0, 63), ExpectedListPage(g.PageBytes(), {4})), -1);
    schemetest::ExpectClean(h);
}

TEST(HccEffs, ListLongerThanItsAreaFailsThatSocket)
{
    // Bytes 10 to 2047 hold 1019 entries; a socket with 1020 listed bad
    // blocks cannot have its list written.
    Geometry g = Geometry::LargePage2k(1100, 1050);
    g.pages_per_blk = 2;
    std::vector<std::uint32_t> many;
    // Blocks 10 to 1029 make 1020 entries, one more than fits; block 0 stays good so that it is
    // not the cause.
    for (std::uint32_t b = 10; b < 1030; ++b) many.push_back(b);
    SchemeHarness h(Case("long_list", g, 4, {{many, {}, {3}, {}}}));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x1, "Too many bad blocks for the bad block list on Skt4");
    EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, 2, 0, 1), ExpectedListPage(g.PageBytes(), {3})), -1);
    schemetest::ExpectClean(h);
}

TEST(HccEffs, RandomBadBlocksKeepTheInvariants)
{
    const auto check = [](SchemeHarness& h) {
        const Geometry& g = h.Case().geo;
        for (int lane = 0; lane < 4; ++lane) {
            // A lane that left the job may have no list page on its device.
            if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
            const auto at = h.ProgrammedAt(lane, 0);
            // A negative value means that logical block 0 was not programmed; it must be caught
            // before the cast to unsigned below.
            ASSERT_GE(at, 0);
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, static_cast<std::uint32_t>(at),
                                                                  g.pages_per_blk - 1),
                                           ExpectedListPage(g.PageBytes(), skiptest::Sorted(h.Case().bad[lane]))),
                      -1)
                << h.Case().name << " lane " << lane;
        }
    };
    // Three page layouts go through the same check, each with its own image size and bad-block
    // allowance.
    tabletest::RandomInvariants("this_part", Case("", Geometry::ThisPart(40, 6), 10, {}), 6, {}, check);
    tabletest::RandomInvariants("2k", Case("", Geometry::LargePage2k(48, 8), 20, {}), 6, {}, check);
    tabletest::RandomInvariants("bus16", Case("", Geometry::Bus16(40, 6), 12, {}), 6, {}, check);
}

}  // namespace
