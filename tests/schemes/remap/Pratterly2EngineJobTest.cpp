// "Pratterly2" (0x33) through the real engine on four simulated sockets,
// on the CPU and state-machine paths: 2048 blocks of two pages of this
// part, bad blocks in the small regions, a skip area and a language
// region; each socket's management page, its moved table address with the
// code, and the image elsewhere on the blocks the layout gives.
#include <cstring>

#include "Pratterly2TestUtil.h"
#include "SchemeJobTest.h"
#include "SkipTestUtil.h"

namespace enginetest {
namespace {

using pratterlytest::ExpectedEntries;
using pratterlytest::ExpectedPage;
using pratterlytest::GetBe;
using pratterlytest::PutBe;
using pratterlytest::ReferenceParity;

class Pratterly2EngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(Pratterly2EngineJob, ManagementPagesTablesAndImage)
{
    constexpr std::uint32_t kBlocks = 2048;
    constexpr std::uint32_t kPages = 2;
    constexpr std::uint32_t kMainBlock = kPages * 4096;
    // Lane 0: 66 (the small regions move up by two); lane 1: 300 (193 ..
    // 448 skips it, 448 spare); lane 3: 1400 (language region 2's skip part).
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{66}, {300}, {}, {1400}}};
    FourSockets(bad, GetParam().path, kBlocks, kPages, 40);
    host.SetWorkSpaceSize(100 * kPages * kPageBytes);
    MakeImage(kBlocks);
    // The collapsed gap and the spare tails are erased; block 79's table
    // names block 5 at byte 16 of page 0.
    const std::size_t bb = std::size_t{kPages} * kPageBytes;
    for (std::uint32_t b = 82; b <= 191; ++b) std::memset(m_image.data() + b * bb, 0xFF, bb);
    for (std::uint32_t b : {448u, 1717u}) std::memset(m_image.data() + b * bb, 0xFF, bb);
    std::memset(m_image.data() + 79 * bb, 0xFF, bb);
    PutBe(m_image.data() + 79 * bb + 16, 5 * kMainBlock + 0x40);
    host.SetImage(m_image, kPageBytes, kPages);
    StartJob(0x33);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kBlocks);
    EXPECT_TRUE(host.FailReports().empty());

    for (int lane = 0; lane < 4; ++lane) {
        const auto& lb = bad[static_cast<std::size_t>(lane)];
        const auto page = ExpectedPage(ExpectedEntries(0x33, kBlocks, 3, pratterlytest::Lane{lb}), kPageBytes, kMainBlock);
        const std::uint32_t at65 = lane == 0 ? 67 : 65;
        EXPECT_TRUE(PageHolds(lane, Row(0, 0), page.data())) << "lane " << lane;
        EXPECT_TRUE(PageHolds(lane, Row(at65, 0), page.data())) << "lane " << lane;
        EXPECT_TRUE(PageHolds(lane, Row(0, 1), ImagePage(0, 1))) << "lane " << lane;
        EXPECT_TRUE(PageHolds(lane, Row(at65, 1), ImagePage(65, 1))) << "lane " << lane;
        // Block 79's table word moved into logical 81's block, its code on 80.
        const std::uint32_t shift = lane == 0 ? 2 : 0;
        std::vector<std::uint8_t> table(ImagePage(79, 0), ImagePage(79, 0) + kPageBytes);
        PutBe(table.data() + 16, (81 + shift) * kMainBlock + 0x40);
        EXPECT_TRUE(PageHolds(lane, Row(79 + shift, 0), table.data())) << "lane " << lane;
        std::vector<std::uint8_t> codes(ImagePage(80, 0), ImagePage(80, 0) + kPageBytes);
        const auto code = ReferenceParity(table.data() + 16, 4);
        std::copy(code.begin(), code.end(), codes.begin() + 16);
        EXPECT_TRUE(PageHolds(lane, Row(80 + shift, 0), codes.data())) << "lane " << lane;
        // Logical 192 on 192, the gap not programmed anywhere else.
        ExpectImageBlockAt(lane, 192, 192);
        ExpectImageBlockAt(lane, 250, 250);
        ExpectImageBlockAt(lane, 350, lane == 1 ? 351 : 350);
        ExpectImageBlockAt(lane, 1399, 1399);
        ExpectImageBlockAt(lane, 1400, lane == 3 ? 1401 : 1400);
        ExpectImageBlockAt(lane, 2047, 2047);
        // The gap's blocks hold no logical block: erased, never programmed.
        for (std::uint32_t b : {90u, 100u, 191u}) EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b;
    }
    engine->PowerDown();
}

// Lane 1's bad block 10 clamps logical 64 onto 64, which holds logical 63:
// the image's data there fails socket 3 alone, the job goes on.
TEST_P(Pratterly2EngineJob, DataWithoutABlockOfItsOwnFailsOnlyThatSocket)
{
    constexpr std::uint32_t kBlocks = 2048;
    constexpr std::uint32_t kPages = 2;
    FourSockets({{{}, {10}, {}, {}}}, GetParam().path, kBlocks, kPages, 40);
    host.SetWorkSpaceSize(100 * kPages * kPageBytes);
    MakeImage(kBlocks);
    const std::size_t bb = std::size_t{kPages} * kPageBytes;
    for (std::uint32_t b = 82; b <= 191; ++b) std::memset(m_image.data() + b * bb, 0xFF, bb);
    host.SetImage(m_image, kPageBytes, kPages);
    StartJob(0x33);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    ImagePageInfo w = Window(0, kBlocks);
    engine->Program(w);
    ASSERT_FALSE(host.FailReports().empty());
    for (const auto& r : host.FailReports()) {
        EXPECT_EQ(r.mask, 0x2u);
        EXPECT_EQ(r.op, 6);
    }
    EXPECT_EQ(host.FailReports().front().address, std::uint64_t{64} << 12);
    EXPECT_TRUE(skiptest::LogHas(host.JobLog(), "Pratterly2 logical block 64 has no block of its own on Skt3"));
    w = Window(0, kBlocks);
    EXPECT_EQ(engine->Verify(w), 0);
    for (int lane : {0, 2, 3}) {
        ExpectImageBlockAt(lane, 63, 63);
        ExpectImageBlockAt(lane, 64, 64);
    }
    EXPECT_TRUE(PageHolds(1, Row(64, 0), ImagePage(63, 0))) << "63's data stays on 64";
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, Pratterly2EngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
