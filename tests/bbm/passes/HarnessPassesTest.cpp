// The harness's page-check and table passes, pre-programmed blocks and
// power-down rescan, shown with a scheme that uses each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PassScheme.h"
#include "SchemeHarness.h"
#include "TestSupport.h"

namespace {

using passtest::Config;
using passtest::kPassSchemeId;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

bool LogHas(SchemeHarness& h, const std::string& line)
{
    const auto& log = h.Host().JobLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The table the devices' factory marks give, on the lanes of `lanes`.
std::vector<unsigned char> FactoryTable(const SchemeCase& c, unsigned lanes)
{
    std::vector<unsigned char> t(c.geo.dev_blocks, 0);
    for (int lane = 0; lane < 4; ++lane)
        if (lanes & (1u << lane))
            for (std::uint32_t b : c.bad[lane]) t[b] |= static_cast<unsigned char>(1u << lane);
    return t;
}

// The table page of a lane's bad blocks, byte by byte.
std::vector<std::uint8_t> TablePage(std::uint32_t pageBytes, std::vector<std::uint32_t> bad)
{
    std::sort(bad.begin(), bad.end());
    std::vector<std::uint8_t> p(pageBytes, 0xFF);
    const std::uint8_t head[] = {'H', 'T', 'B', 'L', static_cast<std::uint8_t>(bad.size()), 0x00};
    std::copy(std::begin(head), std::end(head), p.begin());
    for (std::size_t k = 0; k < bad.size(); ++k) {
        p[6 + 2 * k] = static_cast<std::uint8_t>(bad[k] & 0xFF);
        p[7 + 2 * k] = static_cast<std::uint8_t>(bad[k] >> 8);
    }
    return p;
}

SchemeCase PassCase(std::string name, Geometry g, unsigned long detection)
{
    SchemeCase c = schemetest::MakeCase(std::move(name), kPassSchemeId, g, 6,
                                        {{{3, 9}, {}, {1, 2, 14}, {11}}});
    c.settings = {{"bad block detection", detection}};
    return c;
}

class HarnessPasses : public ::testing::Test {
protected:
    void SetUp() override { passtest::ResetPassScheme(); }
};

// The page check compares the first spare word with mask 0 on every
// geometry; an 8-bit lane's undriven high byte must not make good blocks
// bad.
TEST_F(HarnessPasses, PageCheckFindsTheFactoryMarks)
{
    for (const Geometry& g : {Geometry::ThisPart(16, 4), Geometry::SmallPage512(16, 4), Geometry::Bus16(16, 4)}) {
        Config().style = BadBlockMgr::BBMARK_PAGECHECK;
        passtest::CheckedBlocks().clear();
        SchemeHarness h(PassCase("page_check_" + std::to_string(g.page_words), g, 1));
        h.Run();
        EXPECT_EQ(h.MarkStyle(), BadBlockMgr::BBMARK_PAGECHECK);
        EXPECT_EQ(h.PowerUpTable(), FactoryTable(h.Case(), 0xF)) << h.Case().name;
        EXPECT_EQ(h.RescanTable(), h.PowerUpTable()) << "main areas only: the rescan sees the same marks";
        EXPECT_EQ(passtest::CheckedBlocks().size(), 2 * 2u * g.dev_blocks)
            << "pages 0 and 1 of every block, at power-up and at the rescan";
        EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
        schemetest::ExpectClean(h);
    }
}

TEST_F(HarnessPasses, PageCheckEndsWhenAnActiveLaneIsNamedFailed)
{
    Config().style = BadBlockMgr::BBMARK_PAGECHECK;
    Config().failAtBlock = 5;
    SchemeHarness h(PassCase("fail_at_5", Geometry::ThisPart(16, 4), 1));
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(passtest::CheckedBlocks(), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5}));
    // What it learned before it stopped is the table.
    auto want = FactoryTable(h.Case(), 0xF);
    for (std::uint32_t b = 6; b < want.size(); ++b) want[b] = 0;
    EXPECT_EQ(h.PowerUpTable(), want);
    schemetest::ExpectClean(h);
}

TEST_F(HarnessPasses, StyleFailureEndsTheJobOrFallsBack)
{
    Config().style = BadBlockMgr::BBMARK_PAGECHECK;
    Config().infoAnswer = false;
    {
        SchemeHarness h(PassCase("no_info_detection_1", Geometry::ThisPart(16, 4), 1));
        h.Construct();
        h.Initialize();
        const auto e = testsupport::HostErrorOf([&] { h.Detect(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Unknown error calling BadBlockMemUpdate");
        EXPECT_TRUE(LogHas(h, "BB mark style As error met\n"));
        ASSERT_EQ(h.Host().FailReports().size(), 1u);
        EXPECT_EQ(h.Host().FailReports()[0].op, 7);
        EXPECT_EQ(h.Host().FailReports()[0].mask, 0xFu);
    }
    {
        SchemeHarness h(PassCase("no_info_detection_2", Geometry::ThisPart(16, 4), 2));
        h.Run();
        EXPECT_TRUE(LogHas(h, "Use BBMARK_DEFAULT BB mark style As error met\n"));
        EXPECT_EQ(h.PowerUpTable(), FactoryTable(h.Case(), 0xF));
        EXPECT_TRUE(h.Host().FailReports().empty());
        schemetest::ExpectClean(h);
    }
}

// A blank device has no table: the first power-up falls back to the
// factory marks, the first Program pre-programs the table, and the rescan
// and the next job's power-up read it back.
TEST_F(HarnessPasses, TableWrittenByPreProgrammingIsReadBack)
{
    for (const Geometry& g : {Geometry::ThisPart(16, 4), Geometry::LargePage2k(16, 4), Geometry::Bus16(16, 4)}) {
        Config().style = BadBlockMgr::BBMARK_TABLE;
        Config().preProgTable = true;
        SchemeHarness h(PassCase("table_" + std::to_string(g.page_words), g, 2));
        h.Run();
        SCOPED_TRACE(h.Case().name);
        EXPECT_TRUE(LogHas(h, "Use BBMARK_DEFAULT BB mark style As error met\n"));
        ASSERT_EQ(h.PreProgrammedBlocks().size(), 1u);
        EXPECT_EQ(h.PreProgrammedBlocks()[0].block, g.dev_blocks - 1);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(h.DevicePage(lane, g.dev_blocks - 1, 0), TablePage(g.PageBytes(), h.Case().bad[lane]))
                << "lane " << lane;
            EXPECT_EQ(h.DevicePage(lane, g.dev_blocks - 1, 1), std::vector<std::uint8_t>(g.PageBytes(), 0xFF));
        }
        EXPECT_EQ(h.RescanTable(), FactoryTable(h.Case(), 0xF));
        h.Host().EvtLogPost("-- next job --");
        EXPECT_FALSE(h.Detect());
        const auto& log = h.Host().JobLog();
        EXPECT_EQ(std::find(std::find(log.begin(), log.end(), "-- next job --"), log.end(),
                            "Use BBMARK_DEFAULT BB mark style As error met\n"),
                  log.end())
            << "the second power-up finds the table";
        EXPECT_EQ(h.PowerUpTable(), FactoryTable(h.Case(), 0xF));
        schemetest::ExpectClean(h);
    }
}

// Table pages an earlier job left, given as literal bytes; lane 1 has none
// and makes the table style fail, so with "bad block detection" 2 the
// factory marks count; without lane 1 in the job the tables are the truth.
TEST_F(HarnessPasses, TableFromLiteralDeviceBytes)
{
    Config().style = BadBlockMgr::BBMARK_TABLE;
    const std::vector<std::uint8_t> lane0 = {'H', 'T', 'B', 'L', 0x02, 0x00, 0x05, 0x00, 0x0C, 0x00};
    const std::vector<std::uint8_t> lane2 = {'H', 'T', 'B', 'L', 0x01, 0x00, 0x07, 0x00};
    const std::vector<std::uint8_t> lane3 = {'H', 'T', 'B', 'L', 0x00, 0x00};
    for (const Geometry& g : {Geometry::ThisPart(16, 4), Geometry::Bus16(16, 4)}) {
        for (unsigned lanes : {0xFu, 0xDu}) {
            SchemeCase c = PassCase("literal_" + std::to_string(g.word_bits) + "_" + std::to_string(lanes), g, 2);
            c.lanes = lanes;
            SchemeHarness h(c);
            h.SetDevicePage(0, g.dev_blocks - 1, 0, lane0);
            h.SetDevicePage(2, g.dev_blocks - 1, 0, lane2);
            h.SetDevicePage(3, g.dev_blocks - 1, 0, lane3);
            h.Construct();
            h.Initialize();
            EXPECT_FALSE(h.Detect());
            SCOPED_TRACE(c.name);
            if (lanes == 0xF) {
                EXPECT_EQ(h.PowerUpTable(), FactoryTable(c, 0xF));
            } else {
                std::vector<unsigned char> want(g.dev_blocks, 0);
                want[5] = 0x1;
                want[12] = 0x1;
                want[7] = 0x4;
                EXPECT_EQ(h.PowerUpTable(), want);
            }
            h.Finish();
        }
    }
}

TEST_F(HarnessPasses, ChangedTableFailsTheLaneAtPowerDown)
{
    Config().style = BadBlockMgr::BBMARK_TABLE;
    Config().preProgTable = true;
    const Geometry g = Geometry::ThisPart(16, 4);
    SchemeHarness h(PassCase("changed", g, 2));
    h.Run();
    ASSERT_TRUE(h.Host().FailReports().empty());
    auto page = TablePage(g.PageBytes(), {1, 2, 7, 14});   // lane 2's table gains block 7
    h.SetDevicePage(2, g.dev_blocks - 1, 0, page);
    EXPECT_EQ(h.PowerDown(), 0x4u);
    EXPECT_TRUE(LogHas(h, "Inconsistent Bad Block Info: Block 7 was 0x0, now it's 0x4\n"));
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 0x4u);
    EXPECT_TRUE(h.Finish().empty());
}

// An image block pre-programmed on the blocks the scheme names, switched
// out of the program walk until the next power-up switches it back in.
TEST_F(HarnessPasses, PreProgrammedImageBlock)
{
    Config().preProgImageBlock = 2;
    const Geometry g = Geometry::SmallPage512(16, 4);
    SchemeHarness h(PassCase("pre_image", g, 0));
    h.Run();
    ASSERT_EQ(h.PreProgrammedBlocks().size(), 1u);
    EXPECT_EQ(h.PreProgrammedBlocks()[0].block, 2u);
    EXPECT_FALSE(h.Host().IsSelected(1, 2));
    for (int lane = 0; lane < 4; ++lane) {
        const std::uint32_t at = testsupport::NthGoodFrom(h.Case().bad[lane], 0, 2);
        EXPECT_EQ(h.PreProgrammedBlocks()[0].phys[lane], at);
        EXPECT_EQ(h.ProgrammedAt(lane, 2), at) << "lane " << lane;
        const auto& blk = h.Device(lane).blocks.at(at);
        ASSERT_EQ(blk.pages.size(), g.pages_per_blk);
        for (const auto& [p, bytes] : blk.pages) {
            auto want = h.ImagePage(2, p);
            want.resize(g.page_words);   // main areas only
            EXPECT_EQ(bytes, want) << "lane " << lane << " page " << p;
        }
    }
    h.Detect();
    EXPECT_TRUE(h.Host().IsSelected(1, 2)) << "the next power-up switches it back in";
    schemetest::ExpectClean(h);
}

// Blocks the scheme wants treated as bad (answer 1) join the power-up
// table on the lanes in the job, and the rescan's too; the record is
// released at power-down.
TEST_F(HarnessPasses, BlocksToMarkBadJoinTheTables)
{
    Config().markMode = 1;
    Config().markBlocks[0] = {5};
    Config().markBlocks[1] = {8};   // lane 1 is not in the job
    Config().markBlocks[3] = {8, 99};
    SchemeCase c = PassCase("mark", Geometry::ThisPart(16, 4), 0);
    c.lanes = 0xD;
    SchemeHarness h(c);
    h.Run();
    EXPECT_EQ(h.MarkBadAnswer(), 1);
    auto want = FactoryTable(c, 0xD);
    want[5] |= 0x1;
    want[8] |= 0x8;
    EXPECT_EQ(h.PowerUpTable(), want) << "block 99 lies beyond the device";
    EXPECT_EQ(h.RescanTable(), want);
    EXPECT_EQ(h.ProgrammedAt(0, 5), 7) << "lane 0 steps over 3 and 5";
    EXPECT_EQ(passtest::CleanUps(), 1);
    schemetest::ExpectClean(h);
}

// "Skip_Mirowen" fails a socket with a bad block among blocks 0 to 9 and
// answers ReportBadBlock with 1 once no socket is left: the engine's job
// ends there, and so does the harness's detection, without a violation.
TEST_F(HarnessPasses, DetectionEndsWhenReportBadBlockLeavesNoSocket)
{
    SchemeHarness h(schemetest::MakeCase("mirowen", 0x58, Geometry::LargePage2k(32, 4), 4,
                                         {{{5}, {2}, {}, {}}}, 0x3));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    EXPECT_EQ(h.Host().FailReports().size(), 2u);
    EXPECT_TRUE(h.Finish().empty());
}

// The harness reports a table page named outside the device.
TEST_F(HarnessPasses, TablePageOutsideTheDeviceIsAViolation)
{
    Config().style = BadBlockMgr::BBMARK_TABLE;
    Config().tableBlock = 16;
    SchemeHarness h(PassCase("outside", Geometry::ThisPart(16, 4), 2));
    h.Construct();
    h.Initialize();
    h.Detect();
    const auto v = h.Finish();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], "table page 0 at block 16 page 0, outside the device");
}

}  // namespace
