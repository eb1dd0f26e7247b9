// "Skip_YT_BBT_MPF" through the scheme harness on 2048 + 64: the selection,
// the partition maps, the two table copies on the two highest good blocks,
// the shortage and table-block checks and the refusals.
#include <gtest/gtest.h>

#include "BBMgr_Skip_YT_BBT_MPF.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

constexpr unsigned long kYtMpf = 0xF4;

// Adds an Attribute of 0 for each of the 16 partition numbers, used or not, on top of the plain
// partition settings.
Settings YtSettings(const std::vector<Part>& parts)
{
    Settings s = QmpSettings(parts);
    for (int n = 1; n <= 16; ++n) s.push_back({"QMP Partition " + std::to_string(n) + " Attribute", 0});
    return s;
}


SchemeCase YtCase(std::string name, Geometry g, std::uint32_t img, std::vector<Part> parts, BadLists bad = {})
{
    return PartCase(std::move(name), kYtMpf, g, img, YtSettings(parts), std::move(bad));
}

// Gives the host a work space of exactly 16 pages, which Initialize accepts, while Refusals shows
// 15 pages raising error 545. It has to be called before Initialize.
void Space(SchemeHarness& h) { h.Host().SetWorkSpaceSize(16 * h.Case().geo.PageBytes()); }

TEST(YtBbtMpf, SelectionAndMaps)
{
    SchemeHarness h(YtCase("select", Geometry::LargePage2k(2048), 0, {{0, 99, 90}}));
    Space(h);
    h.Construct();
    h.Initialize();
    // A partition is start, inclusive end and length, so {0, 99, 90} selects blocks 0 to 89.
    // Blocks 2046 and 2047 are selected too, for the two tables, which leaves 90 to 2045 out.
    EXPECT_EQ(Unselected(h.Host(), 2048), Blocks(90, 2045));
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(100)[0], kUnused);
    EXPECT_EQ(h.Translate(2045)[0], kUnused);
    // The two highest block numbers stand for the table copies, not for partition data. With no
    // bad block they translate to themselves.
    EXPECT_EQ(h.Translate(2047)[0], 2047u);
    EXPECT_EQ(h.Translate(2046)[0], 2046u);
    schemetest::ExpectClean(h);
}

TEST(YtBbtMpf, TablesOnTheHighestGoodBlocks)
{
    const Geometry g = Geometry::LargePage2k(64, 8);
    const BadLists bad = {{{}, {63}, {62, 5}, {}}};
    SchemeHarness h(YtCase("tables", g, 30, {{1, 29, 20}}, bad));
    Space(h);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    // Each lane takes its own two highest good blocks. Lane 1 has 63 bad, so its copies go to 62
    // and 61; lane 2 has 62 bad, so they go to 63 and 61.
    const std::uint32_t bbt0[4] = {63, 62, 63, 63};
    const std::uint32_t bbt1[4] = {62, 61, 61, 62};
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.Translate(63)[lane], bbt0[lane]);
        EXPECT_EQ(h.Translate(62)[lane], bbt1[lane]);
        const auto head0 = h.DevicePage(lane, bbt0[lane], 0);
        const auto head1 = h.DevicePage(lane, bbt1[lane], 0);
        EXPECT_EQ(std::vector<std::uint8_t>(head0.begin(), head0.begin() + 4), (std::vector<std::uint8_t>{'B', 'B', 'T', 0}));
        // Byte 8 of the header page tells the copies apart, and byte 16 holds the lane's bad block
        // count, 2 for lane 2.
        EXPECT_EQ(head0[8], 0);
        EXPECT_EQ(head1[8], 1);
        EXPECT_EQ(head0[16], bad[lane].size()) << lane;
        const auto cells = h.DevicePage(lane, bbt0[lane], 1);
        // Page 1 holds two bits a block, four blocks a byte, with 0 for bad and 3 for good. Bad
        // block 5 is in byte 5 / 4 = 1 at bit 2 * (5 % 4) = 2, so 0xFF becomes 0xF3.
        for (std::uint32_t b : bad[lane]) EXPECT_EQ((cells[b / 4] >> (2 * (b % 4))) & 3, 0) << lane << " " << b;
        EXPECT_EQ(cells[1], lane == 2 ? 0xF3 : 0xFF) << lane;
    }
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 1; k < 21; ++k) {
            // Data skips bad blocks from the partition's start. On lane 2 block 5 is bad, so
            // logical 5 goes to block 6.
            const std::int64_t at = h.ProgrammedAt(lane, k);
            ASSERT_EQ(at, skiptest::NthGoodFrom(bad[lane], 1, k - 1)) << lane << " " << k;
            EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(at), 3), h.ImagePage(k, 3)) << lane << " " << k;
        }
    schemetest::ExpectClean(h);
}

TEST(YtBbtMpf, ShortageFailsTheLaneAndTablesAreStillBuilt)
{
    // The partition spans 100 blocks and needs 90, so it can lose 10. Eleven bad blocks leave 89
    // and fail lane 0, which the message calls DUT4.
    std::vector<std::uint32_t> eleven;
    for (std::uint32_t b = 10; b < 21; ++b) eleven.push_back(b);
    SchemeHarness h(YtCase("short", Geometry::LargePage2k(2048, 20), 0, {{0, 99, 90}}, {{eleven, {}, {}, {}}}));
    Space(h);
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x1, "Not enough blocks in partition 0 on DUT4 \n");
    schemetest::ExpectClean(h);
}

// The last socket failed by a table check ends the job.
TEST(YtBbtMpf, TableReportThatLeavesNoSocketEndsTheJob)
{
    // With 63 bad the tables take 62 and 61, while the 22 data blocks run from 40 through 61. The
    // partition is not short, as 23 of its 24 blocks are good, so the clash at 61 is what drops
    // the sole lane.
    SchemeCase c = YtCase("none-left", Geometry::LargePage2k(64), 0, {{40, 63, 22}}, {{{63}, {}, {}, {}}});
    c.lanes = 0x1;
    SchemeHarness h(c);
    Space(h);
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

// Partition data on a table block fail that socket instead.
TEST(YtBbtMpf, DataOnATableBlockFailsTheSocket)
{
    // Lane 2 loses 63, so its second table lands on 61, the last data block. The other lanes keep
    // their tables on 63 and 62, clear of the data.
    SchemeHarness h(YtCase("clash", Geometry::LargePage2k(64), 0, {{40, 63, 22}}, {{{}, {}, {63}, {}}}));
    Space(h);
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x4, "Not enough good blocks for the bad block tables on Skt2");
    schemetest::ExpectClean(h);
}

TEST(YtBbtMpf, Refusals)
{
    {
        SchemeHarness h(YtCase("this-part", Geometry::ThisPart(64), 0, {{0, 9, 5}}));
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Construct(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Not supported NAND GEOMETRY ");
        schemetest::ExpectClean(h);
    }
    // The end address is inclusive, so 2047 is the highest on this device and 2048 is the first
    // value refused.
    for (std::uint32_t end : {2048u, 2049u}) {
        SchemeHarness h(YtCase("end", Geometry::LargePage2k(2048), 0, {{1000, end, 5}}));
        Space(h);
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << end;
        EXPECT_EQ(e.text, "Partition End Address exceeds device size.") << end;
        schemetest::ExpectClean(h);
    }
    {
        SchemeHarness h(YtCase("space", Geometry::LargePage2k(64), 0, {{0, 9, 5}}));
        h.Host().SetWorkSpaceSize(15 * h.Case().geo.PageBytes());
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 545);
        EXPECT_EQ(e.text, "Work Space not large enough, check Database !!!");
        schemetest::ExpectClean(h);
    }
}

}  // namespace
