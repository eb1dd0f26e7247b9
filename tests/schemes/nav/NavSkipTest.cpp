// The navigation skips: skip layout from block 0, the error past the device
// on any lane, and the Pellivar scheme's special bad-block-mark array.
#include <gtest/gtest.h>

#include <ostream>

#include "../skipfamily/SkipFamilyTestUtil.h"

namespace {

using namespace skipfamily;

constexpr unsigned long kVarnock = 0x17;
constexpr unsigned long kPellivar = 0x96;

struct Nav {
    unsigned long id;
    const char* name;
    const char* cls;
};

// Test output names the case, not its bytes.
void PrintTo(const Nav& c, std::ostream* os) { *os << c.cls; }
const Nav kNav[] = {
    {kVarnock, "Varnock Navigation Skip", "BBMgr_Varnock_Nav_Skip"},
    {kPellivar, "Pellivar Navigation large blocks", "BBMgr_Pellivar_Nav_Skip"},
};

class NavSkip : public ::testing::TestWithParam<Nav> {};

TEST_P(NavSkip, Lane2WithBlocks0And5)
{
    const Nav& n = GetParam();
    SchemeHarness h(MakeCase(n.cls, n.id, Geometry::LargePage2k(32, 4), 10, {{{}, {}, {0, 5}, {}}}));
    h.Construct();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), std::string("Bad blocking scheme = ") + n.name));
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Block 0 is bad on Skt2"));
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 0x4u);
    EXPECT_EQ(h.Translate(0)[2], 1u);
    const auto t4 = h.Translate(4);
    EXPECT_EQ(t4[2], 6u);
    for (int lane : {0, 1, 3}) EXPECT_EQ(t4[lane], 4u);
    // Lane 2 is out of the job, yet a translation past the device there is
    // still refused; the other lanes would have fitted.
    EXPECT_EQ(h.Translate(29)[0], 29u);
    const auto e = HostErrorOf([&] { h.Translate(30); });
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 10u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 10u);
    schemetest::ExpectClean(h);
    EXPECT_TRUE(ConsoleHas(std::string(n.cls) + ": dtor"));
}

TEST_P(NavSkip, JobOnEveryGeometry)
{
    const Nav& n = GetParam();
    for (const RandomGeometry& geo : kRandomGeometries) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SchemeCase c = RandomCase(std::string(n.cls) + "_" + geo.label, n.id, geo.g, geo.img, seed * 13);
            SchemeHarness h(c);
            h.Run();
            EXPECT_EQ(h.Host().LanesInJob(), LanesLeftByBaseCheck(c)) << c.name;
            ExpectSkipLayout(h, std::min(c.imageBlocks, c.geo.dev_blocks - c.geo.blk_bad_max));
            schemetest::ExpectClean(h);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Nav, NavSkip, ::testing::ValuesIn(kNav),
                         [](const ::testing::TestParamInfo<Nav>& i) { return std::string(i.param.cls); });

TEST(Varnock, NoSpecialMark)
{
    SchemeHarness h(MakeCase("varnock", kVarnock, Geometry::ThisPart(16, 2), 2));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Scheme()->HasSpecialBBmark());
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
    schemetest::ExpectClean(h);
}

std::vector<unsigned short> MarkArray(BadBlockMgr& s)
{
    const unsigned short* a = s.GetSpecialBBmark();
    if (!a) return {};
    return std::vector<unsigned short>(a, a + 64);
}

TEST(Pellivar, MarkArrayByBusWidth)
{
    std::vector<unsigned short> bus8(64, 0);
    bus8[5] = 3;
    bus8[63] = 15;
    std::vector<unsigned short> bus16(64, 0);
    bus16[0] = 1;
    bus16[63] = 15;
    struct Row {
        const char* name;
        Geometry g;
        const std::vector<unsigned short>* want;
    };
    // 64 entries whatever the spare size.
    const Row rows[] = {
        {"this_part", Geometry::ThisPart(16, 2), &bus8},
        {"large2k", Geometry::LargePage2k(16, 2), &bus8},
        {"small512", Geometry::SmallPage512(16, 2), &bus8},
        {"bus16", Geometry::Bus16(16, 2), &bus16},
    };
    for (const Row& r : rows) {
        SchemeHarness h(MakeCase(r.name, kPellivar, r.g, 2));
        h.Construct();
        EXPECT_FALSE(h.Scheme()->HasSpecialBBmark()) << "no array before Initialize";
        EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
        h.Initialize();
        EXPECT_TRUE(h.Scheme()->HasSpecialBBmark());
        EXPECT_EQ(MarkArray(*h.Scheme()), *r.want) << r.name;
        EXPECT_EQ(h.Host().AllocationsOutstanding(), 1u);
        // A second Initialize keeps the array it has.
        unsigned short* first = h.Scheme()->GetSpecialBBmark();
        first[7] = 9;
        h.Initialize();
        EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), first);
        EXPECT_EQ(first[7], 9);
        EXPECT_EQ(h.Host().AllocationsOutstanding(), 1u);
        schemetest::ExpectClean(h);   // the array went back to the host
    }
}

TEST(Pellivar, ErrorsAtInitialize)
{
    {
        SchemeCase c = MakeCase("no_memory", kPellivar, Geometry::LargePage2k(16, 2), 2);
        SchemeHarness h(c);
        h.Construct();
        h.Host().FailAllocFrom(1);
        const auto e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "No enough memory allocated");
        EXPECT_FALSE(h.Scheme()->HasSpecialBBmark());
        schemetest::ExpectClean(h);
    }
    {
        SchemeHarness h(MakeCase("bus32", kPellivar, Geometry{16, 64, 512, 16, 32, 2}, 1));
        h.Construct();
        const auto e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "device data width specified niether 16 nor 8!?");
        schemetest::ExpectClean(h);
    }
}

}   // namespace
