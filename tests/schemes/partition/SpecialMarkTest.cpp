// "QMP with Special BB Mark" through the scheme harness: the engine's
// page-check protocol for a mark in the main area (compare buffers on
// 8-bit and 16-bit buses, the analysis of the result words), its own
// bad-block table, the limits of its four settings and its job-log lines.
#include <gtest/gtest.h>

#include "BBMgr_QMPwithSpecialBBM.h"
#include "VariantTestUtil.h"

namespace {

using namespace parttest;

BBMgr_QMP_spBBM& SpBbm(SchemeHarness& h) { return static_cast<BBMgr_QMP_spBBM&>(*h.Scheme()); }

TEST(SpBbm, DefaultsCheckByteZeroOfPagesZeroAndOne)
{
    SchemeHarness h(PartCase("spbbm-defaults", kSpBbm, Geometry::ThisPart(64), 0, QmpSettings({{0, 9, 5}})));
    h.Construct();
    h.Initialize();
    BBMgr_QMP_spBBM& s = SpBbm(h);
    EXPECT_EQ(s.BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    EXPECT_EQ(s.BB_MarkGetNumPages(3), 2);
    std::vector<unsigned short> expected(4096, 0x1234);
    std::vector<unsigned short> mask(4096, 0x1234);
    for (int check : {0, 1}) {
        int page = -1;
        EXPECT_EQ(s.BB_MarkQueryPage(check, 3, page, expected.data(), mask.data()), 1);
        EXPECT_EQ(page, check);
        std::vector<unsigned short> wantMask(4096, 0xFFFF);
        wantMask[0] = 0xFF00;
        EXPECT_EQ(expected, std::vector<unsigned short>(4096, 0xFFFF));
        EXPECT_EQ(mask, wantMask);
    }
    const std::vector<std::string> want = {
        "If use the BBM specified BBM detection, then:\n",
        "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n",
        "In page #0 to #1, (0 based) of each block\n", "----------------------------------------------\n"};
    const auto& log = h.Host().JobLog();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()), want);
    // The core's mark array is offered too.
    EXPECT_TRUE(s.HasSpecialBBmark());
    EXPECT_EQ(Entries(s.GetSpecialBBmark(), 224), MarkArray(224, {{0, 3}}, 223));
    schemetest::ExpectClean(h);
}

struct SpSettingsCase {
    const char* name;
    Settings mark;
    std::uint16_t first, pages, location, bytes;
};

class SpBbmSettings : public ::testing::TestWithParam<SpSettingsCase> {};

TEST_P(SpBbmSettings, LimitsKeepTheDefaults)
{
    const SpSettingsCase& sc = GetParam();
    SchemeHarness h(PartCase(sc.name, kSpBbm, Geometry::ThisPart(64), 0, Plus(QmpSettings({{0, 9, 5}}), sc.mark)));
    h.Construct();
    h.Initialize();
    const BBMgr_QMP_spBBM& s = SpBbm(h);
    EXPECT_EQ(s.MarkFirstPage(), sc.first);
    EXPECT_EQ(s.MarkPages(), sc.pages);
    EXPECT_EQ(s.MarkLocation(), sc.location);
    EXPECT_EQ(s.MarkBytes(), sc.bytes);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpBbmSettings,
    ::testing::Values(SpSettingsCase{"pages_past_the_block_keep_2",
        {{"BBM location Page within Block", 60}, {"BBM location Pages", 5}}, 60, 2, 0, 1},
                      SpSettingsCase{"pages_to_the_end",
                          {{"BBM location Page within Block", 60}, {"BBM location Pages", 4}}, 60, 4, 0, 1},
                      SpSettingsCase{"first_page_past_the_block", {{"BBM location Page within Block", 64}}, 0, 2, 0, 1},
                      SpSettingsCase{"location_past_the_main_area", {{"BBM location in Main Area", 4096}}, 0, 2, 0, 1},
                      SpSettingsCase{"bytes_to_the_main_end",
                          {{"BBM location in Main Area", 4000}, {"BBM bytes in Main Area", 96}}, 0, 2, 4000, 96},
                      SpSettingsCase{"bytes_past_the_main_end",
                          {{"BBM location in Main Area", 4000}, {"BBM bytes in Main Area", 97}}, 0, 2, 4000, 1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(SpBbm, SixteenBitOddByteCountComparesTheLowByteLast)
{
    const Settings mark = {{"BBM location in Main Area", 4}, {"BBM bytes in Main Area", 3}};
    SchemeHarness h(PartCase("spbbm-bus16", kSpBbm, Geometry::Bus16(64), 0, Plus(QmpSettings({{0, 9, 5}}), mark)));
    h.Construct();
    h.Initialize();
    BBMgr_QMP_spBBM& s = SpBbm(h);
    // Both buffers hold one entry per main-area word, all of them defined.
    std::vector<unsigned short> expected(1024, 0x1234);
    std::vector<unsigned short> mask(1024, 0x1234);
    int page = -1;
    s.BB_MarkQueryPage(1, 0, page, expected.data(), mask.data());
    EXPECT_EQ(page, 1);
    std::vector<unsigned short> wantMask(1024, 0xFFFF);
    wantMask[4] = 0x0000;
    wantMask[5] = 0xFF00;
    EXPECT_EQ(expected, std::vector<unsigned short>(1024, 0xFFFF));
    EXPECT_EQ(mask, wantMask);
    // Entries 4 and 5 are the mark; the others are ignored.
    std::vector<unsigned short> result(1024, 0);
    result[3] = 0x8;
    result[4] = 0x1;
    result[5] = 0x4;
    result[6] = 0x2;
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 9, result.data()), 0x5);
    schemetest::ExpectClean(h);
}

TEST(SpBbm, TableKeepsEveryLaneSeenBad)
{
    SchemeHarness h(PartCase("spbbm-table", kSpBbm, Geometry::ThisPart(64), 0, QmpSettings({{0, 9, 5}})));
    h.Construct();
    h.Initialize();
    BBMgr_QMP_spBBM& s = SpBbm(h);
    EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
    std::vector<unsigned short> result(4096, 0);
    result[0] = 0x05;
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 7, result.data()), 0x05);
    result[0] = 0x32;  // only the four lane bits count
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(1, 7, result.data()), 0x02);
    result[0] = 0;
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 8, result.data()), 0);
    std::vector<unsigned char> table(64, 0xEE);
    EXPECT_TRUE(s.BB_GetBadBlockInfo(table.data()));
    std::vector<unsigned char> want(64, 0);
    want[7] = 0x07;
    EXPECT_EQ(table, want);
    s.BB_InitialHandleBBMark();
    s.BB_GetBadBlockInfo(table.data());
    EXPECT_EQ(table, std::vector<unsigned char>(64, 0));
    schemetest::ExpectClean(h);
}

}  // namespace
