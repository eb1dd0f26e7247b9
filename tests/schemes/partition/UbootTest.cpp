// "Multiple Partition Uboot" through the scheme harness: the two table
// pages byte for byte (parity from the test's own long division over
// GF(2^9)), the page check of bytes 512, 517 and 2048, the table-area and
// table-block checks, and the generic layout below the tables.
#include <gtest/gtest.h>

#include <random>

#include "BBMgr_MPF_Uboot.h"
#include "DtorLines.h"
#include "PartitionTestUtil.h"
#include "UbootTablePage.h"

namespace {

using namespace parttest;
using parttest::ExpectedUbootTablePage;


// The generic layout below the tables; the two table blocks are the only
// other blocks programmed, each on itself.
void ExpectLayout(SchemeHarness& h, const std::vector<Part>& parts)
{
    const SchemeCase& c = h.Case();
    const std::uint32_t n = c.geo.dev_blocks;
    for (int lane = 0; lane < 4; ++lane) {
        const bool inJob = (h.Host().LanesInJob() >> lane) & 1;
        std::vector<bool> data(n, false);
        for (const Part& p : parts)
            for (std::uint32_t k = p.start; k < p.start + p.length; ++k) {
                data[k] = true;
                const std::int64_t at = h.ProgrammedAt(lane, k);
                if (!inJob) {
                    EXPECT_EQ(at, -1) << c.name << " lane " << lane;
                    continue;
                }
                ASSERT_EQ(at, skiptest::NthGoodFrom(c.bad[lane], p.start, k - p.start))
                    << c.name << " lane " << lane << " logical " << k;
                for (std::uint32_t page = 0; page < c.geo.pages_per_blk; ++page)
                    ASSERT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(at), page), h.ImagePage(k, page))
                        << c.name << " lane " << lane << " logical " << k << " page " << page;
            }
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::int64_t want = inJob && k >= n - 2 ? static_cast<std::int64_t>(k) : -1;
            if (!data[k]) {
                EXPECT_EQ(h.ProgrammedAt(lane, k), want) << c.name << " lane " << lane << " logical " << k;
            }
        }
    }
}

SchemeCase Case(std::string name, Geometry g, std::uint32_t img, std::vector<Part> parts, BadLists bad = {},
                unsigned lanes = 0xF)
{
    return PartCase(std::move(name), kUboot, g, img, QmpSettings(parts), std::move(bad), lanes);
}

// Table pages on both copies, per lane its own bad blocks, on a 2048 + 64
// part and on this part; every other page of the two blocks erased.
TEST(Uboot, TablePagesByteForByte)
{
    for (const Geometry& g : {Geometry::LargePage2k(64, 8), Geometry::ThisPart(64, 8)}) {
        const std::uint32_t n = g.dev_blocks;
        const BadLists bad = {{{5}, {}, {9, 10, 11, 33}, {1, 2}}};
        SchemeHarness h(Case("tables-" + std::to_string(g.page_words), g, 21, {{1, 20, 8}}, bad));
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty());
        for (int lane = 0; lane < 4; ++lane) {
            const auto main = h.DevicePage(lane, n - 1, 0);
            EXPECT_EQ(main, ExpectedUbootTablePage(g, true, bad[lane])) << g.page_words << " lane " << lane;
            EXPECT_EQ(h.DevicePage(lane, n - 2, 0), ExpectedUbootTablePage(g, false, bad[lane]))
                << g.page_words << " lane " << lane;
            for (std::uint32_t p = 1; p < g.pages_per_blk; ++p) {
                ASSERT_EQ(h.DevicePage(lane, n - 1, p), std::vector<std::uint8_t>(g.PageBytes(), 0xFF)) << p;
                ASSERT_EQ(h.DevicePage(lane, n - 2, p), std::vector<std::uint8_t>(g.PageBytes(), 0xFF)) << p;
            }
            if (g.page_words == 2048) {
                // Raw sector 0: cells, then the pattern, version and two 0xFF.
                const std::vector<std::uint8_t> tag(main.begin() + 512, main.begin() + 519);
                EXPECT_EQ(tag, (std::vector<std::uint8_t>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
            }
        }
        // Bad block 5 clears bits 2 and 3 of table byte 1.
        EXPECT_EQ(h.DevicePage(0, n - 1, 0)[1], 0xF3);
        EXPECT_EQ(h.DevicePage(1, n - 1, 0)[1], 0xFF);
        ExpectLayout(h, {{1, 20, 8}});
        schemetest::ExpectClean(h);
    }
}

TEST(Uboot, TableBlocksSwitchedInAfterTheGenericSelection)
{
    SchemeHarness h(Case("select", Geometry::LargePage2k(64), 0, {{1, 20, 8}}));
    h.Construct();
    h.Initialize();
    const auto& ch = h.Host().SelectionChanges();
    ASSERT_GE(ch.size(), 2u);
    EXPECT_EQ(ch[ch.size() - 2], "map 1 block 62 in");
    EXPECT_EQ(ch[ch.size() - 1], "map 1 block 63 in");
    EXPECT_EQ(h.Host().Commits(), 3u);
    EXPECT_EQ(h.Translate(62), (std::array<unsigned long, 4>{62, 62, 62, 62}));
    schemetest::ExpectClean(h);
}

// A bad block among the last four fails the socket with operation 7,
// whether or not the table lives there.
TEST(Uboot, BadBlockInTableAreaFailsTheSocket)
{
    for (std::uint32_t b : {60u, 61u, 62u, 63u}) {
        SchemeHarness h(Case("area-" + std::to_string(b), Geometry::LargePage2k(64), 21, {{1, 20, 8}},
                             {{{}, {b}, {}, {}}}));
        h.Run();
        skiptest::ExpectOnlyLaneFailed(
            h, 0x2, "Device failed due to bad block in table area: skt:1 blkNum:" + std::to_string(b));
        EXPECT_EQ(h.Host().FailReports()[0].op, 7);
        EXPECT_EQ(h.Host().FailReports()[0].value, 0u);
        schemetest::ExpectClean(h);
    }
}

// The last socket failed by the table-area check ends the job: the
// answer says no socket is left.
TEST(Uboot, TableAreaReportThatLeavesNoSocketEndsTheJob)
{
    SchemeHarness h(Case("area-last", Geometry::LargePage2k(64), 21, {{1, 20, 8}}, {{{}, {}, {61}, {}}}, 0x4));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

// Partition data that would reach block N-2 on a socket fail that socket
// with the shortage line instead of being overwritten by the table.
TEST(Uboot, DataReachingATableBlockFailsTheSocket)
{
    {
        SchemeHarness h(Case("data-62", Geometry::LargePage2k(64), 0, {{10, 63, 52}}, {{{}, {20}, {}, {}}}));
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        skiptest::ExpectOnlyLaneFailed(h, 0x2, "Not enough blocks in partition 0 on DUT3 \n");
        EXPECT_EQ(h.Host().FailReports()[0].op, 6);
        EXPECT_EQ(h.Host().FailReports()[0].value, 1u);
        schemetest::ExpectClean(h);
    }
    {
        // Data on logical N-2 itself: no socket can hold it.
        SchemeHarness h(Case("data-logical-62", Geometry::LargePage2k(64), 0, {{10, 63, 53}}));
        h.Construct();
        h.Initialize();
        EXPECT_TRUE(h.Detect());
        EXPECT_EQ(h.Host().LanesInJob(), 0u);
        schemetest::ExpectClean(h);
    }
}

// The page check: a block is bad on a lane only when bytes 512, 517 and
// 2048 of its page 0 all differ from 0xFF.
TEST(Uboot, PageCheckNeedsAllThreeBytes)
{
    const Geometry g = Geometry::LargePage2k(64);
    SchemeCase c = Case("pagecheck", g, 21, {{1, 20, 8}});
    c.settings.push_back({"bad block detection", 1});
    SchemeHarness h(c);
    auto page = [&](std::initializer_list<std::size_t> zeros) {
        std::vector<std::uint8_t> p(g.PageBytes(), 0xFF);
        for (std::size_t at : zeros) p[at] = 0x00;
        return p;
    };
    h.SetDevicePage(0, 3, 0, page({512, 517, 2048}));
    h.SetDevicePage(1, 4, 0, page({2048}));
    h.SetDevicePage(2, 5, 0, page({512, 517}));
    h.SetDevicePage(3, 6, 0, page({512, 2048}));
    h.SetDevicePage(3, 7, 0, page({517, 2048, 513}));
    h.Construct();
    h.Initialize();
    ASSERT_EQ(h.MarkStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    EXPECT_FALSE(h.Detect());
    std::vector<unsigned char> want(64, 0);
    want[3] = 0x1;
    EXPECT_EQ(h.PowerUpTable(), want);
    EXPECT_EQ(h.Translate(3)[0], 4u);
    EXPECT_EQ(h.Translate(4)[1], 4u);
    schemetest::ExpectClean(h);
}

// On a 16-bit bus the check compares the low byte of each word: erased
// devices have no bad block.
TEST(Uboot, PageCheckOnSixteenBitsComparesTheLowByte)
{
    const Geometry g{64, 64, 2048, 64, 16, 8};
    SchemeCase c = Case("pagecheck16", g, 21, {{1, 20, 4}});
    c.settings.push_back({"bad block detection", 1});
    // A page check of programmed data reads data, not marks: no rescan.
    c.settings.push_back({"Check BB Marker In DataFile", 0});
    SchemeHarness h(c);
    h.Run();
    EXPECT_EQ(h.PowerUpTable(), std::vector<unsigned char>(64, 0));
    EXPECT_TRUE(h.Host().FailReports().empty());
    ExpectLayout(h, {{1, 20, 4}});
    schemetest::ExpectClean(h);
}

// Pages too small for the page check's bytes and the sector layout.
TEST(Uboot, SmallPagesRefused)
{
    for (const Geometry& g : {Geometry::SmallPage512(64), Geometry::Bus16(64), Geometry{64, 64, 2048, 8, 8, 4}}) {
        SchemeHarness h(Case("small-" + std::to_string(g.page_words), g, 0, {{1, 20, 8}}));
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 552);
        EXPECT_EQ(e.text, "Under development.");
        EXPECT_TRUE(h.Host().SelectionChanges().empty());
        schemetest::ExpectClean(h);
    }
}

TEST(Uboot, TableLongerThanAPageRefused)
{
    // 2048 main bytes hold the cells of 8192 blocks at most.
    SchemeHarness h(Case("long-table", Geometry::LargePage2k(8196), 0, {{1, 20, 8}}));
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Bad block manager does not support creating tables larger than 1 page.");
    schemetest::ExpectClean(h);
}

TEST(Uboot, DestructorLineThenTheBases)
{
    SchemeHarness h(Case("dtor", Geometry::LargePage2k(64), 0, {{1, 20, 8}}));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(DtorLinesOnFinish(h), (std::vector<std::string>{"BBMgr_MPF_Uboot: dtor", "BBMgr_GenericMPF: dtor",
                                               "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

// Random bad blocks on this part and on 2048 + 64: the harness's
// invariants, the generic layout on the sockets left and each left
// socket's own cells in its main table.
TEST(Uboot, RandomBadBlocks)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        const Geometry g = seed % 2 ? Geometry::ThisPart(48, 6) : Geometry::LargePage2k(48, 6);
        BadLists bad;
        for (auto& lane : bad) lane = schemetest::RandomBlocks(rng, 1, 48, rng() % 7);
        const std::vector<Part> parts = {{1, 20, 12}, {24, 40, 6}};
        SchemeHarness h(Case("random-seed" + std::to_string(seed), g, 48, parts, bad));
        h.Run();
        for (int lane = 0; lane < 4; ++lane) {
            const bool inJob = (h.Host().LanesInJob() >> lane) & 1;
            const bool areaBad = std::any_of(bad[lane].begin(), bad[lane].end(), [](std::uint32_t b) { return b >= 44; });
            if (!areaBad && !LaneShort(bad[lane], parts)) {
                EXPECT_TRUE(inJob) << "seed " << seed << " lane " << lane;
            }
            if (!inJob) continue;
            EXPECT_EQ(h.DevicePage(lane, 47, 0), ExpectedUbootTablePage(g, true, bad[lane])) << "seed " << seed;
        }
        ExpectLayout(h, parts);
        schemetest::ExpectClean(h);
    }
}

}  // namespace
