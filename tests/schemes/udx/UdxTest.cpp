// "UDX File System for KITV5C": sockets with a bad block 0 or 1 fail, the
// special bad-block-mark array and the skip layout.
#include <gtest/gtest.h>

#include <algorithm>

#include "TableTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kId = 0x92;

constexpr skiptest::CaseFor Case{kId};

TEST(Udx, BadManagementBlocksFailTheSocket)
{
    SchemeHarness h(Case("mbbs_ifbs", Geometry::ThisPart(24, 4), 4, {{{}, {}, {0, 1}, {}}}));
    h.Run();
    const auto& log = h.Host().JobLog();
    // The lines number the lane from 1, not as a socket.
    EXPECT_TRUE(skiptest::LogHas(log, "\tMBBS block of DUT3\tis bad\n"));
    EXPECT_TRUE(skiptest::LogHas(log, "\tIFBS block of DUT3\tis bad\n"));
    std::size_t own = 0;
    for (const auto& f : h.Host().FailReports()) {
        EXPECT_EQ(f.mask, 0x4u);
        EXPECT_EQ(f.op, 6);
        if (f.value == 0) ++own;
    }
    EXPECT_EQ(own, 2u) << "one report per management block";
    EXPECT_EQ(h.Host().LanesInJob(), 0xBu);
    schemetest::ExpectClean(h);
}

TEST(Udx, OtherBadBlocksAreSkipped)
{
    const SchemeCase c = Case("skip", Geometry::ThisPart(24, 4), 8, {{{2}, {}, {5, 7}, {23}}});
    SchemeHarness h(c);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_EQ(h.ProgrammedAt(0, 2), 3);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 8; ++k) {
            const auto at = h.ProgrammedAt(lane, k);
            ASSERT_EQ(at, skiptest::NthGoodFrom(c.bad[lane], 0, k));
            EXPECT_EQ(tabletest::Programmed(h, lane, static_cast<std::uint32_t>(at), 1), h.ImagePage(k, 1));
        }
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 8u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 8u);
    schemetest::ExpectClean(h);
}

TEST(Udx, MarkArrayTestsWords0_1And5)
{
    for (const Geometry& g : {Geometry::ThisPart(16, 2), Geometry::Bus16(16, 2)}) {
        SchemeHarness h(Case("marks", g, 1, {}));
        h.Construct();
        EXPECT_FALSE(h.Scheme()->HasSpecialBBmark()) << "no array before Initialize";
        h.Initialize();
        ASSERT_TRUE(h.Scheme()->HasSpecialBBmark());
        const unsigned short* a = h.Scheme()->GetSpecialBBmark();
        ASSERT_NE(a, nullptr);
        const std::vector<unsigned short> got(a, a + 7);
        EXPECT_EQ(got, (std::vector<unsigned short>{3, 3, 0, 0, 0, 3, 15}));
        schemetest::ExpectClean(h);
    }
}

TEST(Udx, NoArrayWhenTheHostHasNoMemory)
{
    SchemeHarness h(Case("no_memory", Geometry::ThisPart(16, 2), 1, {}));
    h.Host().FailAllocFrom(1);
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Scheme()->HasSpecialBBmark());
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
    schemetest::ExpectClean(h);
}

TEST(Udx, OtherBusWidthsAreRefused)
{
    SchemeHarness h(Case("width", Geometry{16, 16, 256, 8, 32, 2}, 1, {}));
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "device\tdata width specified niether 16\tnor\t8!?");
    schemetest::ExpectClean(h);
}

TEST(Udx, BaseFailureLeavingNoSocketIsReturnedAtOnce)
{
    SchemeHarness h(Case("base", Geometry::ThisPart(16, 2), 1, {{{0}, {}, {}, {}}}, 0x1));
    h.Run();
    EXPECT_TRUE(h.DetectResult());
    EXPECT_FALSE(skiptest::LogHas(h.Host().JobLog(), "\tMBBS block of DUT1\tis bad\n"));
    EXPECT_EQ(h.Host().FailReports().size(), 1u);
    schemetest::ExpectClean(h);
}

TEST(Udx, RandomBadBlocksKeepTheInvariants)
{
    tabletest::RandomInvariants("this_part", Case("", Geometry::ThisPart(32, 6), 10, {}), 6);
    tabletest::RandomInvariants("512", Case("", Geometry::SmallPage512(64, 10), 40, {}), 6);
    tabletest::RandomInvariants("bus16", Case("", Geometry::Bus16(40, 6), 12, {}), 6);
    // Management blocks bad more often.
    tabletest::RandomInvariants("low", Case("", Geometry::SmallPage512(12, 3), 6, {}), 8);
}

}  // namespace
