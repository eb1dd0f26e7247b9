// Program: pipelined status charged to the page in flight, per-socket data,
// free pages, the image's bad-block marks and the pre-programmed blocks.
#include <algorithm>
#include <cstring>

#include "OpsFixture.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 8;

class ProgramTest : public OpsTest, public ::testing::WithParamInterface<Path> {
protected:
    void Sockets(unsigned long scheme = kOpsSchemeId)
    {
        Devices(kBlocks, kPages, 4);
        Bad(1, {2});
        Bad(3, {6, 7});
        UsePath(GetParam());
        MakeImage(kImageBlocks);
        StartJob(scheme);
    }
    int ProgramAll()
    {
        ImagePageInfo w = Window(0, kImageBlocks);
        return engine->Program(w);
    }
    int VerifyAll()
    {
        ImagePageInfo w = Window(0, kImageBlocks);
        return engine->Verify(w);
    }
    unsigned Programs(int lane) { return Dev(lane).programs; }
};

std::string PathName(const ::testing::TestParamInfo<Path>& i) { return i.param == Path::Cpu ? "Cpu" : "StateMachine"; }

// ------------------------------------------------- status of the page in flight

TEST_P(ProgramTest, FailureChargedToThePageInFlightAfterSkippedPages)
{
    // Pages 2 and 3 get no data: the status of page 1 is read when page 4
    // starts, and must still name page 1. The state machine path reads the
    // status through its interleaved verify.
    if (GetParam() == Path::StateMachine) host.SetSetting("Verify After Programming", 1);
    OpsConfig().pagesWithoutData = {2, 3};
    Devices(kBlocks, kPages, 4);
    Dev(0).FailProgramOn(5, 1);
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    StartJob(kOpsSchemeId);
    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(3, 0x1, (5u << 12) | 1);
    for (int lane = 1; lane < 4; ++lane) EXPECT_TRUE(Dev(lane).PageErased(Row(Physical(lane, 0), 2)));
}

TEST_P(ProgramTest, LastPageOfTheWalkIsChecked)
{
    if (GetParam() == Path::StateMachine) host.SetSetting("Verify After Programming", 1);
    Devices(kBlocks, kPages, 4);
    Dev(2).FailProgramOn(kImageBlocks - 1, kPages - 1);
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    StartJob(kOpsSchemeId);
    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(3, 0x4, ((kImageBlocks - 1) << 12) | (kPages - 1));
}

TEST_P(ProgramTest, InterleavedVerifyMakesTheSeparateVerifyNeedless)
{
    host.SetSetting("Verify After Programming", 1);
    Sockets();
    ASSERT_EQ(ProgramAll(), 0);
    const unsigned reads = Dev(0).reads;
    EXPECT_EQ(VerifyAll(), 0);
    if (GetParam() == Path::StateMachine)
        EXPECT_EQ(Dev(0).reads, reads) << "a program job's separate verify is skipped";
    else
        EXPECT_GT(Dev(0).reads, reads) << "the CPU path always verifies";
    EXPECT_TRUE(host.FailReports().empty());
}

// ------------------------------------------------------- per-socket data

TEST_P(ProgramTest, PerSocketPagesGoOnlyToTheLanesWithData)
{
    OpsConfig().perSocket = true;
    OpsConfig().dataLanes = 0x5;
    Sockets();
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_EQ(host.LanesInJob(), 0xFu) << "suspended lanes come back";
    ExpectLayout(0, kImageBlocks);
    ExpectLayout(2, kImageBlocks);
    EXPECT_EQ(Programs(1), 0u);
    EXPECT_EQ(Programs(3), 0u);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host.FailReports().empty());
}

TEST_P(ProgramTest, PerSocketProgramFailureFailsItsSocket)
{
    OpsConfig().perSocket = true;
    Devices(kBlocks, kPages, 4);
    Dev(1).FailProgramOn(3, 5);
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    StartJob(kOpsSchemeId);
    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(3, 0x2, (3u << 12) | 5);
    for (int lane : {0, 2, 3}) ExpectLayout(lane, kImageBlocks);
}

using StateMachineProgramTest = OpsTest;

TEST_F(StateMachineProgramTest, PerSocketPagesAreVerifiedWhileProgramming)
{
    // The state machine never sees a page the CPU writes; with "Verify After
    // Programming" the engine reads such pages back itself.
    host.SetSetting("Verify After Programming", 1);
    OpsConfig().perSocket = true;
    Devices(kBlocks, kPages, 4);
    Dev(2).FlipOnRead(Row(4, 6), 77, 0x10);
    UsePath(Path::StateMachine);
    MakeImage(kImageBlocks);
    StartJob(kOpsSchemeId);
    ImagePageInfo w = Window(0, kImageBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    ExpectOneReport(5, 0x4, ((4u << 12) | 6) + 77);
}

// ----------------------------------------------------------- free pages

// Block 2 gets free pages 3 and 7, block 4 a free run 5..7 and free page 2.
void FreePagesInImage(std::vector<std::uint8_t>& image, std::uint32_t pages)
{
    auto blank = [&](std::uint32_t b, std::uint32_t p) {
        std::memset(image.data() + (static_cast<std::size_t>(b) * pages + p) * 4320, 0xFF, 4320);
    };
    blank(2, 3);
    blank(2, 7);
    blank(4, 2);
    for (std::uint32_t p = 5; p < 8; ++p) blank(4, p);
}

struct FreeCase {
    const char* name;
    bool skipFree;
    bool skipLast;
    unsigned skipped;   // pages not programmed per socket
};

class FreePageTest : public OpsTest, public ::testing::WithParamInterface<std::tuple<Path, FreeCase>> {};

TEST_P(FreePageTest, FreePagesAreNotProgrammed)
{
    const auto [path, c] = GetParam();
    if (c.skipFree) host.SetSetting("Skip Free Pages", 1);
    if (c.skipLast) host.SetSetting("Skip Last Free Space", 1);
    Devices(kBlocks, kPages, 4);
    UsePath(path);
    auto image = MakeImage(kImageBlocks);
    FreePagesInImage(image, kPages);
    m_image = image;
    host.SetImage(image, kPageBytes, kPages);
    StartJob();
    ImagePageInfo w = Window(0, kImageBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Dev(lane).programs, kImageBlocks * kPages - c.skipped) << "lane " << lane;
        ExpectLayout(lane, kImageBlocks);
    }

    // The next job brings another image: block 4's free run now holds data
    // and block 6 has a free page instead. Nothing learnt from the first
    // image may skip a page of the second.
    engine->PowerDown();
    auto second = MakeImage(kImageBlocks, 2);
    std::memset(second.data() + (6u * kPages + 1) * kPageBytes, 0xFF, kPageBytes);
    m_image = second;
    host.SetImage(second, kPageBytes, kPages);
    for (int lane = 0; lane < 4; ++lane) board.InsertDevice(lane, Dev(lane).Geometry());
    PowerUp();
    w = Window(0, kImageBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Dev(lane).programs, kImageBlocks * kPages - (c.skipFree ? 1u : 0u)) << "lane " << lane;
        ExpectLayout(lane, kImageBlocks);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FreePageTest,
    ::testing::Combine(::testing::Values(Path::Cpu, Path::StateMachine),
                       ::testing::Values(FreeCase{"SkipFreePages", true, false, 6},
                                         FreeCase{"SkipLastFreeSpace", false, true, 4},
                                         FreeCase{"Both", true, true, 6},
                                         FreeCase{"Neither", false, false, 0})),
    [](const auto& i) {
        return std::string(std::get<0>(i.param) == Path::Cpu ? "Cpu" : "StateMachine") + std::get<1>(i.param).name;
    });

// --------------------------------------------------- image bad-block marks

TEST_P(ProgramTest, ImagePageWithABadBlockMarkIsRefused)
{
    Devices(kBlocks, kPages, 4);
    UsePath(GetParam());
    auto image = MakeImage(kImageBlocks);
    image[(2u * kPages + 1) * kPageBytes + kMarkColumn] = 0x00;
    host.SetImage(image, kPageBytes, kPages);
    StartJob();
    ImagePageInfo w = Window(0, kImageBlocks);
    const sim::HostError e = ExpectError([&] { engine->Program(w); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n");
    EXPECT_TRUE(LogHas("Datafile has invalid bad block mark: blk=2, page=1\n"));
    EXPECT_TRUE(Dev(0).PageErased(Row(2, 1)));
}

TEST_P(ProgramTest, ImageMarksNotCheckedWhenSwitchedOff)
{
    host.SetSetting("Check BB Marker In DataFile", 0);
    Devices(kBlocks, kPages, 4);
    UsePath(GetParam());
    auto image = MakeImage(kImageBlocks);
    image[(3u * kPages) * kPageBytes + kMarkColumn] = 0x00;
    m_image = image;
    host.SetImage(image, kPageBytes, kPages);
    StartJob();
    ImagePageInfo w = Window(0, kImageBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks);
}

TEST_P(ProgramTest, ImageMarksProvenOncePerJob)
{
    Devices(kBlocks, kPages, 4);
    UsePath(GetParam());
    auto image = MakeImage(kImageBlocks);
    image[(5u * kPages) * kPageBytes + kMarkColumn] = 0x00;
    host.SetImage(image, kPageBytes, kPages);
    StartJob();
    ImagePageInfo w = Window(0, 5);
    ASSERT_EQ(engine->Program(w), 0);
    w = Window(5, 3);
    if (GetParam() == Path::Cpu) {
        // A completed CPU program proved the image's marks for this job.
        EXPECT_EQ(engine->Program(w), 0);
    } else {
        EXPECT_EQ(ExpectError([&] { engine->Program(w); }).code, 553);
    }

    // The next job checks its image again.
    engine->PowerDown();
    for (int lane = 0; lane < 4; ++lane) board.InsertDevice(lane, Dev(lane).Geometry());
    PowerUp();
    w = Window(0, kImageBlocks);
    EXPECT_EQ(ExpectError([&] { engine->Program(w); }).code, 553);
}

// ---------------------------------------------------- pre-programmed blocks

TEST_P(ProgramTest, PreProgrammedImageBlockIsProgrammedOnceAndSwitchedBackIn)
{
    Devices(kBlocks, kPages, 4);
    Bad(1, {2});
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    OpsPreProgEntry e{3, true, {}};
    for (int lane = 0; lane < 4; ++lane) e.physical[static_cast<std::size_t>(lane)] = Physical(lane, 3);
    OpsConfig().preProg = {e};
    StartJob(kOpsSchemeId);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_FALSE(host.IsSelected(1, 3)) << "switched out of the normal walks";
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Programs(lane), kImageBlocks * kPages) << "every page once";
        ExpectLayout(lane, kImageBlocks);
    }
    engine->PowerDown();
    PowerUp();
    EXPECT_TRUE(host.IsSelected(1, 3)) << "switched back in at the next power-up";
}

TEST_P(ProgramTest, PreProgrammedBlockBeyondTheImage)
{
    Devices(kBlocks, kPages, 4);
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    // One entry names its physical blocks, one leaves them unnamed: only
    // the first is programmed.
    OpsConfig().preProg = {OpsPreProgEntry{0xFFFFFFFFul, true, {20, 21, 22, 23}},
                           OpsPreProgEntry{0xFFFFFFFFul, false, {}}};
    StartJob(kOpsSchemeId);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Programs(lane), (kImageBlocks + 1) * kPages) << "the extra block once, with 0xFF";
        EXPECT_TRUE(BlockErased(lane, 20 + static_cast<std::uint32_t>(lane)));
        ExpectLayout(lane, kImageBlocks);
    }
}

TEST_P(ProgramTest, BlockBeyondTheImageHasNoFreePageEntries)
{
    // The free-page tables cover the image blocks only; a pre-programmed
    // block past them is programmed in full and never looked up there.
    host.SetSetting("Skip Free Pages", 1);
    host.SetSetting("Skip Last Free Space", 1);
    Devices(kBlocks, kPages, 4);
    nand.dwImgBlocks = kImageBlocks;
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    OpsConfig().preProg = {OpsPreProgEntry{0xFFFFFFFFul, true, {23, 23, 23, 23}}};
    StartJob(kOpsSchemeId);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Programs(lane), (kImageBlocks + 1) * kPages);
        ExpectLayout(lane, kImageBlocks);
    }
}

TEST_P(ProgramTest, ProtectChangesNothing)
{
    Sockets();
    std::size_t stored[4];
    for (int lane = 0; lane < 4; ++lane) stored[lane] = Dev(lane).PagesStored();
    const unsigned programs = Programs(0);
    EXPECT_EQ(engine->Protect(), 0);
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Dev(lane).PagesStored(), stored[lane]);
    EXPECT_EQ(Programs(0), programs);
}

INSTANTIATE_TEST_SUITE_P(Paths, ProgramTest, ::testing::Values(Path::Cpu, Path::StateMachine), PathName);

}  // namespace
}  // namespace enginetest
