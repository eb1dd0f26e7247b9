// The V310 layout's bad-block reading: page 0 of every block, its
// bad-block indicator (BI, bytes 512-513 of the interleaved page) compared
// with an erased one and with the re-mark BI; the dummy block found from
// the top ends each socket's reading.
#include <algorithm>

#include "RjdV310TestUtil.h"

namespace v310test {
namespace {

const Geometry kG{24, 4, 4096, 224, 8, 4};

SchemeCase DetectCase(const Geometry& g, std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF,
                      unsigned long detection = 2)
{
    SchemeCase c = MakeV310Case("detect", g, std::move(bad), lanes);
    c.settings.push_back({"bad block detection", detection});
    return c;
}

// The image's BI bytes read erased, as data blocks must carry them.
void ClearImageBi(SchemeHarness& h)
{
    rjdtest::EditImage(h, [&](Bytes& img) {
        const Geometry& g = h.Case().geo;
        for (std::uint32_t b = 0; b < g.dev_blocks; ++b)
            for (std::uint32_t k = 0; k < 2; ++k) img[b * g.BlockBytes() + MainBytes(g) + k] = 0xFF;
    });
}

// A block whose BI reads 0x0000, as a bad block marked at the BI.
void MarkAtBi(SchemeHarness& h, int lane, std::uint32_t block)
{
    Bytes page(h.Case().geo.PageBytes(), 0xFF);
    page[512] = page[513] = 0x00;
    h.SetDevicePage(lane, block, 0, page);
}

struct Width {
    const char* name;
    Geometry g;
};

class V310MarkQuery : public ::testing::TestWithParam<Width> {};

TEST_P(V310MarkQuery, ExpectedValuesAndMasksAtTheBi)
{
    const Geometry g = GetParam().g;
    SchemeHarness h(DetectCase(g));
    h.Host().SetSetting("MTK: Rmark pattern BI", 0xBEEF);
    WriteImage(h, Standard(g));
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    EXPECT_EQ(s.BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    EXPECT_EQ(s.BB_MarkGetNumPages(3), 2);
    const std::uint32_t words = g.page_words + g.spare_words;
    for (int index = 0; index < 2; ++index) {
        std::vector<unsigned short> expected(words, 0x7777), mask(words, 0x7777);
        int page = -1;
        s.BB_MarkQueryPage(index, 3, page, expected.data(), mask.data());
        EXPECT_EQ(page, 0);
        const std::uint32_t bi = index == 0 ? 0xFFFF : 0xBEEF;
        if (g.word_bits == 8) {
            EXPECT_EQ(expected[512], bi & 0xFF);
            EXPECT_EQ(expected[513], bi >> 8);
            EXPECT_EQ(mask[512], 0xFF00);
            EXPECT_EQ(mask[513], 0xFF00);
        } else {
            EXPECT_EQ(expected[256], bi);
            EXPECT_EQ(mask[256], 0);
        }
    }
    // The mismatch of the BI: both bytes' words ANDed on 8 bits, the one
    // word on 16 bits.
    std::vector<unsigned short> result(words, 0);
    if (g.word_bits == 8) {
        result[512] = 0x3;
        result[513] = 0x6;
        EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 3, result.data()), 0x2);
    } else {
        result[256] = 0x5;
        EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 3, result.data()), 0x5);
    }
    for (int block : {-1, static_cast<int>(g.dev_blocks)}) {
        const sim::HostError e = testsupport::HostErrorOf([&] { s.BB_MarkAnalyzePageResult(0, block, result.data()); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Parament Error");
    }
}

INSTANTIATE_TEST_SUITE_P(V310, V310MarkQuery,
                         ::testing::Values(Width{"bus8", kG}, Width{"bus16", Geometry::Bus16(24, 4)}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(V310Mark, FreshDeviceFallsBackToTheFactoryScan)
{
    SchemeHarness h(DetectCase(kG, {{{7}, {}, {}, {}}}));
    WriteImage(h, Standard(kG));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const auto& log = h.Host().JobLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Use BBMARK_DEFAULT BB mark style As error met\n"), log.end());
    EXPECT_EQ(h.PowerUpTable()[7], 0x1);   // from the factory marks
}

TEST(V310Mark, FreshDeviceFailsWhenTheStyleMustHold)
{
    SchemeHarness h(DetectCase(kG, {}, 0xF, 1));
    WriteImage(h, Standard(kG));
    h.Construct();
    h.Initialize();
    // The engine ends the power-up after the style failure.
    const sim::HostError e = testsupport::HostErrorOf([&] { h.Detect(); });
    EXPECT_EQ(e.code, 553);
    ASSERT_FALSE(h.Host().FailReports().empty());
    EXPECT_EQ(h.Host().FailReports()[0].op, 7);
}

// After a job the dummy carries the re-mark page: the next reading finds
// it from the top on every socket, and the bad blocks marked at the BI;
// the dummy itself is not bad, and the layout comes out the same.
TEST(V310Mark, ProgrammedDeviceIsReadBack)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{23, 7}, {}, {5}, {22, 23}}};
    SchemeHarness h(DetectCase(kG, bad));
    WriteImage(h, Standard(kG));
    ClearImageBi(h);
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    std::vector<std::array<unsigned long, 4>> before;
    for (std::uint32_t L = 0; L < 11; ++L) before.push_back(h.Translate(L));
    h.Erase();
    h.Program();
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t b : bad[static_cast<std::size_t>(lane)]) MarkAtBi(h, lane, b);
    ASSERT_FALSE(h.Detect());
    const auto& log = h.Host().JobLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Use BBMARK_DEFAULT BB mark style As error met\n"), 1);
    std::vector<unsigned char> want(kG.dev_blocks, 0);
    want[23] = 0x1 | 0x8;
    want[7] = 0x1;
    want[5] = 0x4;
    want[22] = 0x8;
    EXPECT_EQ(h.PowerUpTable(), want);
    for (std::uint32_t L = 0; L < 11; ++L) EXPECT_EQ(h.Translate(L), before[L]) << "logical " << L;
    EXPECT_TRUE(h.Host().FailReports().empty());
}

TEST(V310Mark, ScanReachingBlock0IsLoggedAndFails)
{
    SchemeHarness h(DetectCase(kG, {}, 0x1));
    WriteImage(h, Standard(kG));
    h.Construct();
    h.Initialize();
    for (std::uint32_t b = 0; b < kG.dev_blocks; ++b) MarkAtBi(h, 0, b);
    h.Detect();
    const auto& log = h.Host().JobLog();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "BBMgr_MTK_RJD_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 4\n"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Use BBMARK_DEFAULT BB mark style As error met\n"), log.end());
}

// Sockets out of the job are not read: fresh devices there do not make
// the reading fail.
TEST(V310Mark, InactiveSocketsAreSkipped)
{
    SchemeHarness h(DetectCase(kG, {}, 0x2));
    WriteImage(h, Standard(kG));
    ClearImageBi(h);
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    h.Erase();
    h.Program();
    ASSERT_FALSE(h.Detect());
    const auto& log = h.Host().JobLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Use BBMARK_DEFAULT BB mark style As error met\n"), 1);
}

}  // namespace
}  // namespace v310test
