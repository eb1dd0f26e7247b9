// Settings, refusals and failures of the 'NR' schemes: the page geometry
// they serve, the reserved count and the pool's place, too many bad blocks
// on a lane, the pool switched out of programming, the device's on-chip
// ECC, host memory running out, and the invariant check over random
// bad-block lists for every scheme on both buses.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "MonahansTestUtil.h"

namespace {

using namespace montest;
using testsupport::HostErrorOf;

const unsigned long kAllIds[] = {kMonahans, kBch, kAtmel, kInternal, kInternalV2, kBootRom};

const char* ReservedSetting(unsigned long id) { return id == kBootRom ? kRbaSize : kReserved; }

// The error Initialize raises for a case, the scheme built first.
sim::HostError InitializeError(SchemeHarness& h)
{
    h.Construct();
    return HostErrorOf([&] { h.Initialize(); });
}

TEST(MonahansSettings, ThisPartIsRefusedAtInitialize)
{
    for (unsigned long id : kAllIds) {
        SchemeHarness h(MonCase("this_part", {id, true}, Geometry::ThisPart(64), 8, {}, 6));
        const auto e = InitializeError(h);
        EXPECT_EQ(e.code, 553) << id;
        EXPECT_EQ(e.text, "Only Large page devices supportted by this BBM now") << id;
        schemetest::ExpectClean(h);
    }
}

TEST(MonahansSettings, ReservedCountIsRequiredAndMustLeaveRoomForTheTable)
{
    struct Row {
        long n;              // -1: the setting is absent
        const char* error;   // null: accepted; %s stands for the setting's name
    };
    const Row rows[] = {
        {-1, "Missed Special Feature '%s'"},
        {1025, "the value of '%s' is over range!"},
        {511, "No Enough space for the BB table\n"},
        {510, nullptr},
        {0, nullptr},
    };
    for (unsigned long id : kAllIds)
        for (const Row& r : rows) {
            SchemeCase c = MonCase("count", {id, false}, Geometry::LargePage2k(1024, 12), 8, {}, 0);
            c.settings.erase(c.settings.begin());
            if (r.n >= 0) c.settings.push_back({ReservedSetting(id), static_cast<unsigned long>(r.n)});
            SchemeHarness h(c);
            const std::string what = std::to_string(id) + " n=" + std::to_string(r.n);
            if (r.error) {
                std::string text = r.error;
                const auto at = text.find("%s");
                if (at != std::string::npos) text.replace(at, 2, ReservedSetting(id));
                const auto e = InitializeError(h);
                EXPECT_EQ(e.code, 553) << what;
                EXPECT_EQ(e.text, text) << what;
            } else {
                h.Construct();
                h.Initialize();
                EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 8u) << what;
            }
            schemetest::ExpectClean(h);
        }
}

TEST(MonahansSettings, ALaneWithMoreBadBlocksThanThePoolFails)
{
    for (unsigned long id : kAllIds) {
        // Lane 1 has exactly N = 3, lane 2 one more.
        const std::array<std::vector<std::uint32_t>, 4> bad{{{}, {2, 4, 6}, {1, 3, 5, 7}, {}}};
        SchemeHarness h(MonCase("too_many", {id, false}, Geometry::LargePage2k(64, 12), 8, bad, 3));
        h.Run();
        skiptest::ExpectOnlyLaneFailed(h, 0x4, "Found too many bad blocks: 4, on DUT2, max allowed is 3 \n");
        EXPECT_EQ(h.Host().FailReports()[0].op, 6);
        EXPECT_EQ(h.ProgrammedAt(1, 2), 63);
        EXPECT_EQ(h.ProgrammedAt(1, 6), 61);
        schemetest::ExpectClean(h);
    }
}

TEST(MonahansSettings, ALaneDroppedByTheBaseChecksIsReportedOnce)
{
    // Block 0 bad and more than N listed: the base check's line only.
    const std::array<std::vector<std::uint32_t>, 4> bad{{{}, {}, {0, 1, 3, 5, 7}, {}}};
    SchemeHarness h(MonCase("block0", {kMonahans, false}, Geometry::LargePage2k(64, 12), 8, bad, 3));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x4, "Block 0 is bad on Skt2");
    schemetest::ExpectClean(h);
}

TEST(MonahansSettings, ABusOfOtherThanOneOrTwoBytes)
{
    // 512 words of 32 bits: the table page gets no header; "Boot Rom" refuses.
    const Geometry g{64, 64, 512, 16, 32, 12};
    {
        SchemeHarness h(MonCase("bus32", {kMonahans, false}, g, 4, {}, 3));
        h.Run();
        EXPECT_TRUE(skiptest::ConsoleHas("Not Supportted A"));
        Bytes want = h.ImagePage(0, 63);
        std::fill_n(want.begin(), 16, 0xFF);
        EXPECT_EQ(tabletest::Programmed(h, 0, 0, 63), want);
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(MonCase("bus32", {kBootRom, false}, g, 4, {}, 3));
    h.Construct();
    h.Initialize();
    const auto e = HostErrorOf([&] { h.Detect(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Not Supportted A\n");
    schemetest::ExpectClean(h);
}

TEST(MonahansSettings, TraceLinesNameEachClass)
{
    // The console keeps lines without their line ends.
    const std::pair<unsigned long, const char*> rows[] = {
        {kMonahans, "BBMgr_Monahans"},   {kBch, "BBMgr_Monahans"},
        {kAtmel, "BBMgr_Monahans_AtmelECC"}, {kInternal, "BBMgr_Monahans_InternalECC"},
        {kInternalV2, "BBMgr_Monahans_InternalECC_V2"}, {kBootRom, "BBMgr_BootRom"},
    };
    for (const auto& [id, cls] : rows) {
        SchemeHarness h(MonCase("trace", {id, false}, Geometry::Bus16(64, 12), 4, {}, 3));
        h.Construct();
        h.Initialize();
        EXPECT_TRUE(skiptest::ConsoleHas(std::string(cls) + "::Initialize () m_dev_word_size = #2Byte")) << cls;
        EXPECT_TRUE(skiptest::ConsoleHas("Number of Reserved blocks=#3")) << cls;
        schemetest::ExpectClean(h);
        EXPECT_TRUE(skiptest::ConsoleHas(std::string(cls) + ": dtor")) << cls;
    }
}

TEST(MonahansSettings, TheTopBlocksAreSwitchedOutInOneCommit)
{
    for (unsigned long id : kAllIds) {
        SchemeCase c = MonCase("switched_out", {id, false}, Geometry::LargePage2k(64, 12), 8, {}, 3);
        // Wherever the pool lies, the top N blocks go out.
        c.settings.push_back({id == kBootRom ? "RBA area: Start block" : "MON: Next Block of Reserved Area", 40});
        SchemeHarness h(c);
        h.Construct();
        h.Initialize();
        EXPECT_EQ(h.Host().SelectionChanges(),
                  (std::vector<std::string>{"map 1 block 61 out", "map 1 block 62 out", "map 1 block 63 out"}))
            << id;
        EXPECT_TRUE(h.Host().BlockSelectGet(1, 60));
        EXPECT_FALSE(h.Host().BlockSelectGet(1, 61));
        schemetest::ExpectClean(h);
    }
}

TEST(MonahansSettings, OnChipEccPerBlock)
{
    struct Row {
        unsigned long id;
        long count;   // "OMAP ECC Block Cnt"; 1 is the default and left unset
        std::vector<int> without;   // blocks answered 0
    };
    const Row rows[] = {
        {kInternal, 1, {}},
        {kInternalV2, 1, {0}},
        {kInternalV2, 0, {}},
        {kInternalV2, 3, {0, 1, 2}},
        {kInternalV2, -1, {}},   // compared signed
        {kMonahans, 1, {0, 1, 2, 3, 63}},
    };
    for (const Row& r : rows) {
        SchemeHarness h(MonCase("on_chip", {r.id, false, false, r.count}, Geometry::LargePage2k(64, 12), 8, {}, 3));
        h.Construct();
        h.Initialize();
        for (int b : {0, 1, 2, 3, 63}) {
            const bool want = r.id != kMonahans && std::find(r.without.begin(), r.without.end(), b) == r.without.end();
            EXPECT_EQ(h.Scheme()->QueryExpOnChipECCState(b), want) << r.id << " count " << r.count << " block " << b;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(MonahansSettings, BootRomCountsUpFromTheTopOfTheCountRead)
{
    // 2 % of 256 is 5 before the read; N = 10 puts the pool at 246 ... 255.
    const std::array<std::vector<std::uint32_t>, 4> bad{{{3}, {}, {2, 250}, {}}};
    SchemeCase c = MonCase("up_default_start", {kBootRom, false}, Geometry::LargePage2k(256, 12), 8, bad, 10);
    c.settings.push_back({"Reserved block direction", 0});
    SchemeHarness h(c);
    h.Run();
    EXPECT_EQ(h.ProgrammedAt(0, 3), 246);
    EXPECT_EQ(h.ProgrammedAt(2, 2), 246);
    const Pool pool{10, 256, false, 246};
    ExpectTablePages(h, bad, pool, {kBootRom, false});
    schemetest::ExpectClean(h);
}

TEST(MonahansSettings, ThePoolMustLieBetweenTheImageAndTheEndOfTheDevice)
{
    struct Row {
        unsigned long id;
        std::vector<std::pair<std::string, unsigned long>> settings;
        long first;   // the pool's first block, or a refusal when `refused`
        bool refused;
    };
    const Row rows[] = {
        {kMonahans, {{"MON: Next Block of Reserved Area", 10}}, 6, true},    // over image blocks 6, 7
        {kMonahans, {{"MON: Next Block of Reserved Area", 2}}, -2, true},    // below block 0
        {kMonahans, {{"MON: Next Block of Reserved Area", 100}}, 96, true},  // past the device
        {kAtmel, {{"MON: Next Block of Reserved Area", 12}}, 8, false},      // right above the image
        {kBootRom, {{"RBA area: Start block", 4}}, 4, true},                 // T = 8: over the image
        {kBootRom, {{"Reserved block direction", 0}, {"RBA area: Start block", 62}}, 62, true},
        {kBootRom, {{"Reserved block direction", 0}, {"RBA area: Start block", 8}}, 8, false},
    };
    for (const Row& r : rows) {
        SchemeCase c = MonCase("pool_place", {r.id, false}, Geometry::LargePage2k(64, 12), 8, {{{1}, {}, {}, {}}}, 4);
        for (const auto& s : r.settings) c.settings.push_back(s);
        SchemeHarness h(c);
        const std::string what = std::to_string(r.id) + " first " + std::to_string(r.first);
        if (r.refused) {
            const auto e = InitializeError(h);
            EXPECT_EQ(e.code, 553) << what;
            EXPECT_EQ(e.text, "Reserved area of 4 blocks from block " + std::to_string(r.first) +
                                  " overlaps the 8 image blocks or runs past the 64 device blocks")
                << what;
        } else {
            h.Run();
            // Down from the top of the pool, or up from its start.
            EXPECT_EQ(h.ProgrammedAt(0, 1), r.id == kBootRom ? r.first : r.first + 3) << what;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(MonahansSettings, HostMemoryRunningOut)
{
    // At Initialize, for the replacement arrays and table pages.
    for (unsigned long id : kAllIds) {
        SchemeHarness h(MonCase("no_memory", {id, true}, Geometry::LargePage2k(64, 12), 8, {}, 3));
        h.Host().FailAllocFrom(3);
        const auto e = InitializeError(h);
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "No Enough memory allocated\n");
        schemetest::ExpectClean(h);
    }
    // The work copy of a 16-bit table page under the BCH parity.
    SchemeHarness h(MonCase("no_work_copy", {kBch, true}, Geometry::Bus16(64, 12), 8, {}, 3));
    h.Construct();
    h.Initialize();
    h.Detect();
    h.Host().FailAllocFrom(1);
    const auto e = HostErrorOf([&] { tabletest::PageFor(h, 0, 0, 63); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "No Enough memory allocated\n");
    schemetest::ExpectClean(h);
}

TEST(MonahansSettings, PagesAndBlocksOutsideTheLayout)
{
    SchemeHarness h(MonCase("range", {kMonahans, false}, Geometry::LargePage2k(64, 12), 64, {}, 4));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 60u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 60u);
    EXPECT_EQ(HostErrorOf([&] { tabletest::PageFor(h, 0, 60, 0); }).code, 40);
    EXPECT_EQ(HostErrorOf([&] { tabletest::PageFor(h, 0, 1, 64); }).code, 40);
    schemetest::ExpectClean(h);
}

struct RandomCase {
    unsigned long id;
    bool bus16;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << std::hex << c.id << (c.bus16 ? " bus16" : " bus8"); }

class RandomLists : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomLists, InvariantsAndTablePages)
{
    const RandomCase rc = GetParam();
    const Geometry g = rc.bus16 ? Geometry::Bus16(48, 10) : Geometry::LargePage2k(48, 10);
    const Code code{rc.id, true};
    const std::uint32_t n = 8;
    tabletest::RandomInvariants(
        "random " + std::to_string(rc.id), MonCase("random", code, g, 12, {}, n), 3, {},
        [&](SchemeHarness& h) { ExpectTablePages(h, h.Case().bad, Pool{n, 48}, code); });
}

INSTANTIATE_TEST_SUITE_P(Schemes, RandomLists,
                         ::testing::Values(RandomCase{kMonahans, false}, RandomCase{kMonahans, true},
                                           RandomCase{kBch, false}, RandomCase{kBch, true},
                                           RandomCase{kAtmel, false}, RandomCase{kAtmel, true},
                                           RandomCase{kInternal, false}, RandomCase{kInternal, true},
                                           RandomCase{kInternalV2, false}, RandomCase{kInternalV2, true},
                                           RandomCase{kBootRom, false}, RandomCase{kBootRom, true}),
                         [](const ::testing::TestParamInfo<RandomCase>& i) {
                             return "id" + std::to_string(i.param.id) + (i.param.bus16 ? "_bus16" : "_bus8");
                         });

}  // namespace
