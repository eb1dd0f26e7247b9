// Whole jobs on four sockets: the image laid out by the skip scheme over
// each socket's own bad blocks, programmed and verified on the CPU path and
// on the state-machine path, and sockets that fail dropped while the others
// finish with the right contents.
#include <algorithm>

#include "OpsFixture.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 14;

class JobTest : public OpsTest, public ::testing::WithParamInterface<Path> {
protected:
    // Four sockets with different bad blocks, the image handed to the host.
    void FourSockets()
    {
        Devices(kBlocks, kPages, 4);
        Bad(0, {});
        Bad(1, {1, 5});
        Bad(2, {3, 4, 12});
        Bad(3, {13, 20});
        UsePath(GetParam());
        MakeImage(kImageBlocks);
    }

    // Programs and verifies the image; the sockets not in `failed` must hold it.
    void ProgramAndVerify(unsigned failed)
    {
        EXPECT_EQ(ProgramAll(), 0);
        EXPECT_EQ(VerifyAll(), 0);
        for (int lane = 0; lane < 4; ++lane)
            if (!(failed & (1u << lane))) ExpectLayout(lane, kImageBlocks);
        EXPECT_EQ(host.LanesInJob(), 0xFu & ~failed);
    }
};

TEST_P(JobTest, GoldenImageOnEverySocket)
{
    FourSockets();
    StartJob();
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks);
    engine->PowerDown();
}

TEST_F(OpsTest, LargePagesOnAnOldAcceleratedFpgaGoThroughTheCpu)
{
    // Below revision 4 the two page-buffer halves are 4 KiB apart, too close
    // for this part's 4320-byte pages: the job runs, on the CPU path.
    Devices(kBlocks, kPages, 4);
    Bad(1, {1, 5});
    Bad(2, {3, 4, 12});
    board.Fpga().SetVersion(0xF111, 3);
    MakeImage(kImageBlocks);
    StartJob();
    EXPECT_EQ(engine->BlankCheck(), 0);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks);
    EXPECT_TRUE(board.Engines().Sm().Transfers().empty());
    engine->PowerDown();
}

TEST_P(JobTest, EraseFailureDropsThatSocketOnly)
{
    FourSockets();
    StartJob();
    ASSERT_EQ(ProgramAll(), 0);
    const std::uint32_t failing = Physical(2, 6);
    Dev(2).FailEraseOn(failing);
    EXPECT_EQ(engine->Erase(), 0);
    ExpectOneReport(2, 0x4, static_cast<std::uint64_t>(failing) << 12);
    for (int lane : {0, 1, 3})
        for (std::uint32_t b = 0; b < kBlocks; ++b)
            if (std::find(m_bad[lane].begin(), m_bad[lane].end(), b) == m_bad[lane].end()) {
                EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b;
            }
    for (std::uint32_t b : m_bad[2]) EXPECT_FALSE(Dev(2).PageErased(Row(b, 0))) << "factory marks stay";
    ProgramAndVerify(0x4);
}

TEST_P(JobTest, ProgramFailureReportedAtItsBlockAndPage)
{
    FourSockets();
    Dev(3).FailProgramOn(Physical(3, 12), 5);
    StartJob();
    ProgramAndVerify(0x8);
    // On either path the device's status fails the socket in the program.
    ExpectOneReport(3, 0x8, (12u << 12) | 5);
}

TEST_P(JobTest, SocketThatNeverGetsReadyIsDropped)
{
    FourSockets();
    StartJob();
    Dev(1).SetStuckBusy(true);
    ProgramAndVerify(0x2);
    ExpectOneReport(6, 0x2, 0);
}

TEST_P(JobTest, BlankCheckMismatchNamesItsWord)
{
    FourSockets();
    StartJob();
    Dev(2).SetWord(Row(Physical(2, 3), 2), 100, 0x5A);
    EXPECT_EQ(engine->BlankCheck(), 0);
    const std::uint64_t page = (3u << 12) | 2;
    ExpectOneReport(1, 0x4, GetParam() == Path::Cpu ? page + 100 : page);
    ProgramAndVerify(0x4);
}

TEST_P(JobTest, BitErrorsWithinThePageBudgetPass)
{
    host.SetSetting("Error bits allowed in one page", 2);
    FourSockets();
    StartJob();
    ASSERT_EQ(ProgramAll(), 0);
    // Logical block 4, page 7: two bits on lane 0 (within), three on lane 3.
    Dev(0).FlipOnRead(Row(Physical(0, 4), 7), 33, 0x03);
    Dev(3).FlipOnRead(Row(Physical(3, 4), 7), 40, 0x01);
    Dev(3).FlipOnRead(Row(Physical(3, 4), 7), 41, 0x06);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x8, (4u << 12) | 7);
    EXPECT_EQ(host.LanesInJob(), 0x7u);
    EXPECT_TRUE(LogHas("Verify blk 4 page 7 - fail Skt1 (3 bit-errors)"));
    if (GetParam() == Path::Cpu) {
        EXPECT_TRUE(LogHas("Dut#3 found ErrorBits#3 till byte#41 (in one page), block=#4, page=#7\n"));
    }
}

TEST_P(JobTest, ExactCompareWithoutAPageBudget)
{
    FourSockets();
    StartJob();
    ASSERT_EQ(ProgramAll(), 0);
    Dev(1).FlipOnRead(Row(Physical(1, 0), 0), 0, 0x80);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x2, 0);
    EXPECT_EQ(LogCount("Dut#"), 0) << "no error-bit lines without a budget";
}

INSTANTIATE_TEST_SUITE_P(Paths, JobTest, ::testing::Values(Path::Cpu, Path::StateMachine), PathName);

}  // namespace
}  // namespace enginetest
