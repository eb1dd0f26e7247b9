// Whole jobs through the engine on four simulated sockets with the MLC,
// private-area, navigation, read-back and named skip schemes: power-up
// scan, erase, program, verify and read, and what each socket's device
// holds afterwards.
#include <algorithm>

#include "SchemeJobTest.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 16;

using SkipFamilyJobs = SchemeJobTest;

class MlcJob : public SkipFamilyJobs, public ::testing::WithParamInterface<JobPath> {};

TEST_P(MlcJob, Block0Pages2To5StayErasedAndReadBack)
{
    FourSockets({{{}, {3}, {5, 6}, {1, 2}}}, GetParam().path);
    MakeImage(10);
    StartJob(0x62);
    ProgramAndVerify(10);
    for (int lane = 0; lane < 4; ++lane) {
        const std::uint32_t b0 = Physical(lane, 0);
        for (std::uint32_t p = 0; p < kPages; ++p) {
            if (p >= 2 && p <= 5)
                EXPECT_TRUE(Dev(lane).PageErased(Row(b0, p))) << "lane " << lane << " page " << p;
            else
                EXPECT_TRUE(PageHolds(lane, Row(b0, p), ImagePage(0, p))) << "lane " << lane << " page " << p;
        }
        for (std::uint32_t k = 1; k < 10; ++k)
            for (std::uint32_t p = 0; p < kPages; ++p)
                EXPECT_TRUE(PageHolds(lane, Row(Physical(lane, k), p), ImagePage(k, p)));
    }
    // A read covers the erased pages too.
    const auto w = ReadAll(10);
    const std::vector<std::uint8_t> erased(kPageBytes, 0xFF);
    for (std::uint32_t p = 2; p <= 5; ++p) EXPECT_TRUE(std::equal(erased.begin(), erased.end(), WindowPage(w, 0, p)));
    EXPECT_TRUE(std::equal(ImagePage(0, 6), ImagePage(10, 0), WindowPage(w, 0, 6)));
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, MlcJob, ::testing::ValuesIn(kJobPaths), JobPathName);

TEST_F(SkipFamilyJobs, Mlc3LeavesErasedImagePagesAlone)
{
    FourSockets({{{}, {4}, {}, {2}}}, Path::Cpu);
    std::vector<std::uint8_t> image = MakeImage(6);
    std::fill(image.begin() + 3 * kPageBytes, image.begin() + 4 * kPageBytes, 0xFF);   // block 0, page 3
    host.SetImage(image, kPageBytes, kPages);
    m_image = image;
    StartJob(0x8B);
    host.SetCurrentOp(HOST_OP_PROGRAM);
    ImagePageInfo w = Window(0, 6);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_TRUE(Dev(lane).PageErased(Row(Physical(lane, 0), 3))) << "lane " << lane;
        EXPECT_FALSE(Dev(lane).PageErased(Row(Physical(lane, 0), 4)));
    }
    host.SetCurrentOp(HOST_OP_VERIFY_JOB);
    w = Window(0, 6);
    EXPECT_EQ(engine->Verify(w), 0) << "the erased page verifies against the image's 0xFF bytes";
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, 6);
    engine->PowerDown();
}

TEST_F(SkipFamilyJobs, PrivateAreaRefusesThisPartsSpareArea)
{
    FourSockets({{{}, {}, {}, {}}}, Path::Cpu);
    MakeImage(4);
    host.SetSetting("Blocks of Private Area", 4);
    host.SetSetting("Bad block handling type", 0x6B);
    engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &sectors, &nand, 0, 0, 0, 0, 0, false);
    engine->ProgApiPtrSet(&host);
    const sim::HostError e = ExpectError([&] { engine->Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Only Large page devices supportted by this BBM now");
}

TEST_F(SkipFamilyJobs, PellivarFindsMarksInSpareByte5)
{
    Devices(kBlocks, kPages, 4);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{2}, {}, {7, 8}, {11}}};
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t b : bad[lane]) Dev(lane).MarkFactoryBad(b, 0, kMarkColumn + 5, 0x00);
        m_bad[static_cast<std::size_t>(lane)] = bad[lane];
    }
    UsePath(Path::StateMachine);
    // The image's own spare byte 5 must read 0xFF, as the engine checks it
    // through the scheme's mark array before programming.
    std::vector<std::uint8_t> image = MakeImage(12);
    for (std::size_t at = kMarkColumn + 5; at < image.size(); at += kPageBytes) image[at] = 0xFF;
    host.SetImage(image, kPageBytes, kPages);
    m_image = image;
    StartJob(0x96);
    ProgramAndVerify(12);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, 12);
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();
}

TEST_F(SkipFamilyJobs, ReadBackOfAMovedWindow)
{
    // Chip blocks 4 to 9 become image blocks 0 to 5; chip block 6 is bad on
    // lane 1, so no lane gets or gives its data.
    FourSockets({{{}, {6}, {}, {}}}, Path::Cpu);
    MakeImage(6);
    host.SetSetting("BBM RB: Move Read Blocks", 1);
    host.SetSetting("BBM RB: Read Chip Blocks From", 4);
    host.SetSetting("BBM RB: Total Read Blocks", 6);
    StartJob(0x8C);
    ProgramAndVerify(6);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 6; ++k)
            for (std::uint32_t p = 0; p < kPages; ++p) {
                if (k == 2) {
                    // Lane 1's chip block 6 holds only its factory mark.
                    if (lane != 1) {
                        EXPECT_TRUE(Dev(lane).PageErased(Row(6, p))) << "lane " << lane;
                    }
                } else
                    EXPECT_TRUE(PageHolds(lane, Row(4 + k, p), ImagePage(k, p))) << "lane " << lane << " " << k;
            }
    for (std::uint32_t b : {0u, 1u, 2u, 3u, 10u})
        EXPECT_TRUE(Dev(0).PageErased(Row(b, 0))) << "outside the window " << b;
    const auto w = ReadAll(6);
    for (std::uint32_t k = 0; k < 6; ++k)
        for (std::uint32_t p = 0; p < kPages; ++p) {
            const std::uint8_t* got = WindowPage(w, k, p);
            if (k == 2)
                EXPECT_TRUE(std::all_of(got, got + kPageBytes, [](std::uint8_t b) { return b == 0; }));
            else
                EXPECT_TRUE(std::equal(got, got + kPageBytes, ImagePage(k, p))) << k << " " << p;
        }
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();
}

TEST_F(SkipFamilyJobs, CheckImageEccErasesOnlyItsMap)
{
    FourSockets({{{}, {5}, {2, 3}, {}}}, Path::StateMachine);
    MakeImage(10);
    StartJob(0xFE);
    // A word in page 1 of every block shows which blocks the erase reached:
    // exactly the blocks the scheme maps its logical blocks to.
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t b = 0; b < kBlocks; ++b) Dev(lane).SetWord(Row(b, 1), 0, 0x12);
    EXPECT_EQ(engine->Erase(), 0);
    const std::uint32_t logical = engine->m_bb_mgr_p->NumBlocksProgGet();
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<bool> mapped(kBlocks, false);
        for (std::uint32_t k = 0; k < logical; ++k) mapped[Physical(lane, k)] = true;
        for (std::uint32_t b = 0; b < kBlocks; ++b)
            EXPECT_EQ(Dev(lane).PageErased(Row(b, 1)), mapped[b]) << "lane " << lane << " block " << b;
    }
    ProgramAndVerify(10);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 10; ++k)
            for (std::uint32_t p = 0; p < kPages; ++p)
                EXPECT_TRUE(PageHolds(lane, Row(Physical(lane, k), p), ImagePage(k, p))) << "lane " << lane;
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();
}

TEST_F(SkipFamilyJobs, ReedSolomonWritesOneBlockMore)
{
    // 24 blocks, at most 4 bad: the skip layout has room for 20, the scheme
    // offers 21 from a 22-block image.
    FourSockets({{{}, {5}, {2, 3}, {9, 10, 11}}}, Path::Cpu);
    MakeImage(22);
    StartJob(0xF2);
    ProgramAndVerify(21);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, 21);
    engine->PowerDown();
}

}   // namespace
}   // namespace enginetest
