// Program: pipelined status charged to the page in flight, per-socket data,
// free pages, the image's bad-block marks and the pre-programmed blocks.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "OpsFixture.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 8;

class ProgramFixture : public OpsTest {
protected:
    // Sockets without bad blocks, the image handed to the host, the job started.
    void CleanSockets(Path path)
    {
        Devices(kBlocks, kPages, 4);
        UsePath(path);
        MakeImage(kImageBlocks);
        StartJob(kOpsSchemeId);
    }
    unsigned Programs(int lane) { return Dev(lane).programs; }
};

class ProgramTest : public ProgramFixture, public ::testing::WithParamInterface<Path> {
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
};

using StateMachineProgramTest = ProgramFixture;

// ------------------------------------------------- status of the page in flight

TEST_P(ProgramTest, FailureChargedToThePageInFlightAfterSkippedPages)
{
    // Pages 2 and 3 get no data: the status of page 1 is read when page 4
    // starts, and must still name page 1. The state machine path reads the
    // status through its interleaved verify.
    if (GetParam() == Path::StateMachine) host.SetSetting("Verify After Programming", 1);
    OpsConfig().pagesWithoutData = {2, 3};
    CleanSockets(GetParam());
    Dev(0).FailProgramOn(5, 1);
    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(3, 0x1, (5u << 12) | 1);
    for (int lane = 1; lane < 4; ++lane) EXPECT_TRUE(Dev(lane).PageErased(Row(Physical(lane, 0), 2)));
}

TEST_P(ProgramTest, LastPageOfTheWalkIsChecked)
{
    if (GetParam() == Path::StateMachine) host.SetSetting("Verify After Programming", 1);
    CleanSockets(GetParam());
    Dev(2).FailProgramOn(kImageBlocks - 1, kPages - 1);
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

TEST_F(StateMachineProgramTest, WithoutReadBackTheLastStatusComesFromTheDevice)
{
    // The state machine's own result holds no pass/fail; the walk's last
    // program is checked by the device's status, and only once.
    CleanSockets(Path::StateMachine);
    Dev(2).FailProgramOn(kImageBlocks - 1, kPages - 1);
    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(3, 0x4, ((kImageBlocks - 1) << 12) | (kPages - 1));
}

// A page program the device fails on one socket, on the state-machine path.
struct DeviceFailCase {
    const char* name;
    int lane;
    std::uint32_t block;   // logical
    std::uint32_t page;
    std::set<unsigned long> pagesWithoutData;
};

class StateMachineDeviceFailTest : public ProgramFixture,
                                   public ::testing::WithParamInterface<std::tuple<DeviceFailCase, bool>> {};

TEST_P(StateMachineDeviceFailTest, FailsItsSocketInTheProgram)
{
    // The state machine's result of a page holds time-outs only: the
    // device's status decides, with or without the read-back.
    const auto& [c, readBack] = GetParam();
    if (readBack) host.SetSetting("Verify After Programming", 1);
    OpsConfig().pagesWithoutData = c.pagesWithoutData;
    Devices(kBlocks, kPages, 4);
    Bad(1, {2});
    Bad(3, {6, 7});
    UsePath(Path::StateMachine);
    MakeImage(kImageBlocks);
    StartJob(kOpsSchemeId);
    Dev(c.lane).FailProgramOn(Physical(c.lane, c.block), c.page);
    const unsigned failed = 1u << c.lane;

    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(3, failed, (static_cast<std::uint64_t>(c.block) << 12) | c.page);
    EXPECT_EQ(host.LanesInJob(), 0xFu & ~failed);
    for (int lane = 0; lane < 4; ++lane) {
        if (lane == c.lane) continue;
        if (c.pagesWithoutData.empty()) {
            ExpectLayout(lane, kImageBlocks);
            continue;
        }
        for (std::uint32_t k = 0; k < kImageBlocks; ++k)
            for (std::uint32_t p = 0; p < kPages; ++p) {
                const std::uint32_t row = Row(Physical(lane, k), p);
                if (c.pagesWithoutData.count(p))
                    EXPECT_TRUE(Dev(lane).PageErased(row)) << "lane " << lane << " block " << k << " page " << p;
                else
                    EXPECT_TRUE(PageHolds(lane, row, ImagePage(k, p))) << "lane " << lane << " block " << k << " page " << p;
            }
    }
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_EQ(host.FailReports().size(), 1u) << "the other sockets pass the verify";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StateMachineDeviceFailTest,
    ::testing::Combine(::testing::Values(DeviceFailCase{"FirstPage", 0, 0, 0, {}},
                                         DeviceFailCase{"MidBlock", 1, 3, 5, {}},
                                         DeviceFailCase{"LastPageOfABlock", 2, 2, kPages - 1, {}},
                                         DeviceFailCase{"LastPageOfTheWalk", 3, kImageBlocks - 1, kPages - 1, {}},
                                         DeviceFailCase{"FoundAfterSkippedPages", 1, 5, 1, {2, 3}}),
                       ::testing::Bool()),
    [](const auto& i) {
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "ReadBack" : "StatusOnly");
    });

TEST_F(StateMachineProgramTest, DeviceFailureOnEverySocketEndsTheWalkBeforeTheNextProgram)
{
    CleanSockets(Path::StateMachine);
    for (int lane = 0; lane < 4; ++lane) Dev(lane).FailProgramOn(2, 3);
    EXPECT_EQ(ProgramAll(), 6) << "no socket is left";
    ExpectOneReport(3, 0xF, (2u << 12) | 3);
    // Page 3's status is read once page 4 is loaded, before it starts.
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Programs(lane), 2 * kPages + 4) << "lane " << lane;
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
    CleanSockets(GetParam());
    Dev(1).FailProgramOn(3, 5);
    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(3, 0x2, (3u << 12) | 5);
    for (int lane : {0, 2, 3}) ExpectLayout(lane, kImageBlocks);
}

TEST_P(ProgramTest, StatusInFlightIsReadBeforeLanesSitOutAPage)
{
    // Page 3 goes to every lane, page 4 to lanes 0 and 2 only: lane 1's
    // failure of page 3 must be read before lane 1 leaves for page 4, and
    // be charged to page 3.
    OpsConfig().perSocket = true;
    OpsConfig().pageLanes = {{4, 0x5}};
    CleanSockets(GetParam());
    Dev(1).FailProgramOn(2, 3);
    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(3, 0x2, (2u << 12) | 3);
    EXPECT_EQ(host.LanesInJob(), 0xDu);
    for (int lane : {1, 3}) EXPECT_TRUE(Dev(lane).PageErased(Row(0, 4))) << "lane " << lane;
    EXPECT_TRUE(PageHolds(2, Row(0, 4), ImagePage(0, 4)));
}

TEST_F(StateMachineProgramTest, PerSocketPagesAreVerifiedWhileProgramming)
{
    // The state machine never sees a page the CPU writes; with "Verify After
    // Programming" the engine reads such pages back itself.
    host.SetSetting("Verify After Programming", 1);
    OpsConfig().perSocket = true;
    CleanSockets(Path::StateMachine);
    Dev(2).FlipOnRead(Row(4, 6), 77, 0x10);
    EXPECT_EQ(ProgramAll(), 0);
    ExpectOneReport(5, 0x4, ((4u << 12) | 6) + 77);
}

// The state machine's read-back of a shared page compares every data bit,
// not only the bits of the status compare the previous page's collection
// loaded into the compare-mask port.
class ReadBackBitTest : public ProgramFixture, public ::testing::WithParamInterface<unsigned> {};

TEST_P(ReadBackBitTest, AFlippedBitFailsTheSocketInTheProgram)
{
    host.SetSetting("Verify After Programming", 1);
    CleanSockets(Path::StateMachine);
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << GetParam());
    Dev(1).FlipOnRead(Row(Physical(1, 3), 5), 100, bit);
    EXPECT_EQ(ProgramAll(), 0);
    ASSERT_EQ(host.FailReports().size(), 1u) << "bit 0x" << std::hex << unsigned(bit);
    EXPECT_EQ(host.FailReports()[0].op, 3);
    EXPECT_EQ(host.FailReports()[0].mask, 0x2u);
    EXPECT_EQ(host.FailReports()[0].address, (3u << 12) | 5);
    EXPECT_EQ(host.LanesInJob(), 0xDu);
}

INSTANTIATE_TEST_SUITE_P(Bits, ReadBackBitTest, ::testing::Range(0u, 8u),
                         [](const ::testing::TestParamInfo<unsigned>& i) { return "Bit" + std::to_string(i.param); });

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

TEST_F(OpsTest, FreePagesAreForgottenAtTheNextPowerUp)
{
    // 13 image blocks of 4 pages: 52 free-page bits, the last four in a byte
    // of their own. A power-up without a new Initialize must forget them all.
    host.SetSetting("Skip Free Pages", 1);
    Devices(16, 4, 2);
    nand.dwImgBlocks = 13;
    UsePath(Path::Cpu);
    auto image = MakeImage(13);
    std::memset(image.data() + (12u * 4 + 1) * kPageBytes, 0xFF, kPageBytes);
    m_image = image;
    host.SetImage(image, kPageBytes, 4);
    StartJob();
    ImagePageInfo w = Window(0, 13);
    ASSERT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Dev(lane).programs, 13u * 4 - 1);

    engine->PowerDown();
    MakeImage(13, 2);
    for (int lane = 0; lane < 4; ++lane) board.InsertDevice(lane, Dev(lane).Geometry());
    engine->PowerUp();
    w = Window(0, 13);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Dev(lane).programs, 13u * 4) << "lane " << lane;
        ExpectLayout(lane, 13);
    }
}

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
    EXPECT_EQ(ProgramAll(), 0);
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

// ---------------------------------------------------- first-call work

TEST_P(ProgramTest, ZeroFillOnTheFirstProgramOfAPowerUpOnly)
{
    host.SetSetting("Fill bad block with zero", 1);
    Devices(kBlocks, kPages, 4);
    Bad(1, {2});
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    StartJob();
    ImagePageInfo w = Window(0, 4);
    ASSERT_EQ(engine->Program(w), 0);
    for (std::uint32_t p = 0; p < 2; ++p) {
        const auto page = Dev(1).Page(Row(2, p));
        EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](std::uint16_t v) { return (v & 0xFF) == 0; }))
            << "page " << p;
    }
    EXPECT_TRUE(Dev(1).PageErased(Row(2, 2)));
    EXPECT_EQ(Programs(1), 4 * kPages + 2);
    w = Window(4, kImageBlocks - 4);
    ASSERT_EQ(engine->Program(w), 0);
    EXPECT_EQ(Programs(1), kImageBlocks * kPages + 2) << "no second fill";
    EXPECT_EQ(Programs(0), kImageBlocks * kPages);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks);
}

TEST_P(ProgramTest, WindowIsClippedToTheSchemesBlocks)
{
    // 24 blocks with at most 4 bad: the scheme offers 20 logical blocks; a
    // window reaching past them ends there.
    Sockets();
    ImagePageInfo w = Window(4, 40);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Programs(lane), 16 * kPages) << "lane " << lane;
    w = Window(4, 40);
    EXPECT_EQ(engine->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());
}

// A scheme's special-mark array decides whether an image page's spare
// area would write a bad-block mark (one code per spare word).
struct SpecialMarkCase {
    const char* name;
    std::vector<unsigned short> marks;
    std::vector<std::uint8_t> spare;   // first spare bytes of block 1 page 1 (elsewhere erased)
    int refusedAt;                     // index in the refusal, -1: accepted
    std::uint32_t refusedBlock = 1;    // the page refused
    std::uint32_t refusedPage = 1;
};

class SpecialMarkTest : public OpsTest, public ::testing::WithParamInterface<SpecialMarkCase> {};

TEST_P(SpecialMarkTest, ImagePageAgainstTheSchemesMarks)
{
    const SpecialMarkCase& c = GetParam();
    SchemeConfig().specialMark = c.marks;
    Devices(kBlocks, kPages, 4);
    UsePath(Path::Cpu);
    auto image = MakeImage(kImageBlocks);
    for (std::uint32_t k = 0; k < kImageBlocks; ++k)
        for (std::uint32_t p = 0; p < 2; ++p)
            std::memset(image.data() + (k * kPages + p) * kPageBytes + kMarkColumn, 0xFF, 4);
    for (std::size_t i = 0; i < c.spare.size(); ++i) image[(1u * kPages + 1) * kPageBytes + kMarkColumn + i] = c.spare[i];
    m_image = image;
    host.SetImage(image, kPageBytes, kPages);
    StartJob(kTestSchemeId);
    ImagePageInfo w = Window(0, kImageBlocks);
    if (c.refusedAt < 0) {
        EXPECT_EQ(engine->Program(w), 0);
        EXPECT_TRUE(PageHolds(0, Row(1, 1), ImagePage(1, 1)));
        return;
    }
    const sim::HostError e = ExpectError([&] { engine->Program(w); });
    const std::string text = "Datafile has invalid bad block mark: blk=" + std::to_string(c.refusedBlock) +
                             ", page=" + std::to_string(c.refusedPage) +
                             " BBmark != NULL i =  " + std::to_string(c.refusedAt) + "\n";
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, text);
    EXPECT_TRUE(LogHas(text));
    EXPECT_TRUE(Dev(0).PageErased(Row(c.refusedBlock, c.refusedPage)));
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, SpecialMarkTest,
    ::testing::Values(SpecialMarkCase{"WordErased", {1, 15}, {0xFF, 0xFF}, -1},
                      SpecialMarkCase{"WordNotErased", {1, 15}, {0xFF, 0x00}, 1},
                      SpecialMarkCase{"LaterProofCounts", {3, 5, 15}, {0x00, 0xFF}, -1},
                      SpecialMarkCase{"NoProof", {3, 0, 5, 15}, {0x00, 0xFF, 0x00}, 3},
                      SpecialMarkCase{"MustHoldAllHold", {4, 6, 15}, {0xFF, 0xFF}, -1},
                      SpecialMarkCase{"MustHoldFails", {0, 2, 15}, {0x00, 0xFF, 0x7F}, 1},
                      SpecialMarkCase{"ProofBeforeMustHold", {5, 2, 15}, {0xFF, 0x00, 0x00}, -1},
                      SpecialMarkCase{"EndCodeFirst", {15}, {0xFF}, 0, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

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
