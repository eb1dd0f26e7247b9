// What every block walk shares: the host's abort poll, the host's block
// selection, and the lanes a scheme leaves out of a blank check; and the
// two erase walks.
#include <algorithm>

#include "OpsFixture.h"

namespace enginetest {
namespace {

// Runs the engine's erase, blank check, program, verify and read walks on four simulated devices
// and judges them by return value, fail reports and the state of the cells. Parameters, settings
// and disturb options are put in place first, then Sockets starts the job, and abort polls, block
// selections and stray programmed words come after it. A lane that fails shows up in the host's
// reports and lane mask, because a blank check still returns 0 when one lane fails. Lane 0 has bad
// block 3 and lane 2 has bad blocks 1 and 2, so the tests use Physical to find the cells of a
// logical block.
constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 6;

class WalkTest : public OpsTest {
protected:
    // Lanes 1 and 3 get no bad blocks, which makes lane 1 the plain lane for counting resets and
    // erases. Changes to parms and OpsConfig go before this call; Dev and Physical are used after
    // it.
    void Sockets(Path path, unsigned long scheme = kOpsSchemeId)
    {
        StartImageJob(path, kBlocks, kPages, {{{3}, {}, {1, 2}, {}}}, kImageBlocks, scheme);
    }
};

// ------------------------------------------------------------------ abort

enum class Walk { Erase, EraseByScheme, BlankCheck, Program, Verify, Read };

// One row of the abort table. Erase and read have a Cpu row only; blank check, program and verify
// run on both paths.
struct AbortCase {
    const char* name;
    Walk walk;
    Path path;
};

class AbortTest : public WalkTest, public ::testing::WithParamInterface<AbortCase> {};

// The same poll limit is applied to every walk, so each has to ask the host often enough to notice
// it within six image blocks or 24 device blocks.
TEST_P(AbortTest, AbortStopsTheWalkWithResultOne)
{
    const AbortCase& c = GetParam();
    if (c.walk == Walk::EraseByScheme) parms.dwAlgoFlags |= BBM_ERASE;
    Sockets(c.path);
    // Blank check and program need blank devices. The other walks need data: verify and read have
    // to match something, and an erase that stops early can only be seen if the last block was
    // programmed.
    if (c.walk != Walk::BlankCheck && c.walk != Walk::Program) {
        ASSERT_EQ(ProgramAll(), 0);
    }
    // The host asks for the stop from its third poll on.
    host.SetAbortFromPoll(3);
    // Neither success (0) nor abort (1), so a walk that the switch does not handle fails the check
    // below.
    int result = -1;
    switch (c.walk) {
    case Walk::Erase:
    case Walk::EraseByScheme: result = engine->Erase(); break;
    case Walk::BlankCheck: result = engine->BlankCheck(); break;
    case Walk::Program: result = ProgramAll(); break;
    case Walk::Verify: result = VerifyAll(); break;
    case Walk::Read: {
        ImagePageInfo w = Window(0, kImageBlocks);
        result = engine->Read(w);
        break;
    }
    }
    EXPECT_EQ(result, 1);
    // An abort is the host's own wish and must not be charged to a lane as a failure.
    EXPECT_TRUE(host.FailReports().empty());
    // The walk stopped: the window's last block was never reached.
    const std::uint32_t last = Physical(1, kImageBlocks - 1);
    // Only program and erase change cells, so only they leave proof of where they stopped; for the
    // other walks the result has to do.
    if (c.walk == Walk::Program) {
        EXPECT_TRUE(BlockErased(1, last));
    }
    // The block was programmed above, so finding it erased would mean that the walk ran on to the
    // end.
    if (c.walk == Walk::Erase || c.walk == Walk::EraseByScheme) {
        EXPECT_FALSE(BlockErased(1, last));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, AbortTest,
    ::testing::Values(AbortCase{"EraseFullDevice", Walk::Erase, Path::Cpu},
                      AbortCase{"EraseUsingScheme", Walk::EraseByScheme, Path::Cpu},
                      AbortCase{"BlankCheckCpu", Walk::BlankCheck, Path::Cpu},
                      AbortCase{"BlankCheckStateMachine", Walk::BlankCheck, Path::StateMachine},
                      AbortCase{"ProgramCpu", Walk::Program, Path::Cpu},
                      AbortCase{"ProgramStateMachine", Walk::Program, Path::StateMachine},
                      AbortCase{"VerifyCpu", Walk::Verify, Path::Cpu},
                      AbortCase{"VerifyStateMachine", Walk::Verify, Path::StateMachine},
                      AbortCase{"Read", Walk::Read, Path::Cpu}),
    [](const auto& i) { return std::string(i.param.name); });

// -------------------------------------------------------------- selection

class SelectionTest : public WalkTest, public ::testing::WithParamInterface<Path> {};

// Map 1 governs program, verify and blank check, and map 0 governs erase. The steps build on each
// other: the data programmed first is what the blank check must pass over and what the erase must
// remove.
TEST_P(SelectionTest, UnselectedBlocksAreSkipped)
{
    Sockets(GetParam());
    // Logical block 4 stays blank on all four lanes, which is why ExpectLayout is given 4 as the
    // gap.
    host.SelectBlock(1, 4, false);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0) << "the unprogrammed block is not verified either";
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks, {4});

    // Blank check skips the programmed blocks it is not asked about.
    for (std::uint32_t k = 0; k < kImageBlocks; ++k) host.SelectBlock(1, k, false);
    // The image blocks hold data and would be reported if they were read. The 0 alone proves
    // little, since a failing lane does not change it; the empty report list does.
    EXPECT_EQ(engine->BlankCheck(), 0);
    EXPECT_TRUE(host.FailReports().empty());

    // Erase has its own selection; blocks at or past the scheme's count
    // are erased whatever it says.
    host.SelectBlock(0, 5, false);
    host.SelectBlock(0, kBlocks - 1, false);
    // Block 23 is otherwise blank, so without this word its erase could not be told from a skip.
    Dev(3).SetWord(Row(kBlocks - 1, 0), 7, 0x00);
    EXPECT_EQ(engine->Erase(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        // Physical block 5 holds a different logical block, or none, depending on the lane's bad
        // blocks. Logical block 4 does not count because it was never programmed.
        bool block5HoldsData = false;
        for (std::uint32_t k = 0; k < kImageBlocks; ++k)
            if (k != 4 && Physical(lane, k) == 5) block5HoldsData = true;
        for (std::uint32_t b = 0; b < kBlocks; ++b) {
            if (std::find(m_bad[lane].begin(), m_bad[lane].end(), b) != m_bad[lane].end()) continue;
            if (b == 5) {
                // The deselected block keeps its earlier state: still programmed if image data
                // landed there, still blank if not.
                EXPECT_EQ(BlockErased(lane, b), !block5HoldsData) << "lane " << lane << ": block 5 is not erased";
            } else {
                EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SelectionTest, ::testing::Values(Path::Cpu, Path::StateMachine), PathName);

// ------------------------------------------------- disturb-mode blank check

class DisturbTest : public WalkTest, public ::testing::WithParamInterface<Path> {};

// Data lanes 0x3 are lanes 0 and 1. Lanes 0 and 2 both get a stray word, but only lane 0 may be
// reported, since lane 2 has no data and is not checked.
TEST_P(DisturbTest, OnlyLanesWithDataAreBlankChecked)
{
    OpsConfig().disturb = true;
    OpsConfig().perSocket = true;
    OpsConfig().dataLanes = 0x3;
    Sockets(GetParam());
    Dev(0).SetWord(Row(Physical(0, 4), 1), 20, 0x00);
    Dev(2).SetWord(Row(Physical(2, 4), 1), 20, 0x00);
    EXPECT_EQ(engine->BlankCheck(), 0);
    // Reports carry the logical block above bit 12 and the page below it, 0x4001 here. The Cpu
    // path adds the failing word, giving 0x4015; the state machine path reports the page alone.
    const std::uint64_t page = (4u << 12) | 1;
    ExpectOneReport(1, 0x1, GetParam() == Path::Cpu ? page + 20 : page);
    // Lane 0 failed and leaves the job. Lanes 2 and 3 were set aside only for the check, so the
    // mask is 0xE and not 0x2.
    EXPECT_EQ(host.LanesInJob(), 0xEu) << "lanes left out come back";
}

TEST_P(DisturbTest, BlocksWithoutDataOnAnyLaneAreNotRead)
{
    OpsConfig().disturb = true;
    OpsConfig().pagesWithoutData = {0};   // the disturb query of every block finds nothing
    Sockets(GetParam());
    // This word would be reported by a walk that read the block, so the silence below means
    // something.
    Dev(1).SetWord(Row(Physical(1, 2), 3), 8, 0x00);
    unsigned reads[4];
    // Counted after Sockets, so that reads made while the job starts are not charged to the blank
    // check.
    for (int lane = 0; lane < 4; ++lane) reads[lane] = Dev(lane).reads;
    EXPECT_EQ(engine->BlankCheck(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Dev(lane).reads, reads[lane]) << "lane " << lane;
}

INSTANTIATE_TEST_SUITE_P(Paths, DisturbTest, ::testing::Values(Path::Cpu, Path::StateMachine), PathName);

// ------------------------------------------------------- blank-check depth

class BlankCheckDepthTest : public WalkTest, public ::testing::WithParamInterface<Path> {};

// A level of 25 percent leaves pages 0 and 1 of 8. The stray word in page 1 of lane 0 is found on
// both paths, the one in page 2 of lane 3 only on the Cpu path, which reads the whole block.
TEST_P(BlankCheckDepthTest, VerifyLevelShortensTheStateMachineWalkOnly)
{
    host.SetSetting("Verify Level", 25);   // 8 pages / 4
    Sockets(GetParam());
    Dev(0).SetWord(Row(Physical(0, 5), 1), 5, 0x00);
    Dev(3).SetWord(Row(Physical(3, 5), 2), 6, 0x00);
    EXPECT_EQ(engine->BlankCheck(), 0);
    const bool sm = GetParam() == Path::StateMachine;
    // An assertion, because the lines below index into the reports.
    ASSERT_EQ(host.FailReports().size(), sm ? 1u : 2u);
    EXPECT_EQ(host.FailReports()[0].mask, 0x1u);
    EXPECT_EQ(host.FailReports()[0].address, ((5u << 12) | 1) + (sm ? 0 : 5));
    if (!sm) {
        EXPECT_EQ(host.FailReports()[1].mask, 0x8u);
        EXPECT_EQ(host.FailReports()[1].address, ((5u << 12) | 2) + 6);
    }
    const std::string trace = ose_sim::ConsoleText();
    EXPECT_EQ(trace.find("StdNand::BlankCheck_SM() - Checking 2 device pages per device block\n") != std::string::npos, sm);
}

INSTANTIATE_TEST_SUITE_P(Paths, BlankCheckDepthTest, ::testing::Values(Path::Cpu, Path::StateMachine), PathName);

// ------------------------------------------------------------------ erase

TEST_F(WalkTest, WithoutASchemeBadBlocksAreErasedToo)
{
    // Scheme 0 starts the job without bad-block handling, so logical and physical blocks are the
    // same and nothing is held back from the erase.
    Sockets(Path::Cpu, 0);
    EXPECT_EQ(engine->Erase(), 0);
    EXPECT_TRUE(BlockErased(0, 3));
    EXPECT_TRUE(BlockErased(2, 1));
}

TEST_F(WalkTest, EraseStatusIsReadEvenWithoutPolls)
{
    // No polls: the one status read comes while every device is still busy,
    // so every lane fails on the first block instead of passing unseen.
    parms.dwErasePolls = 0;
    Sockets(Path::Cpu);
    EXPECT_EQ(engine->Erase(), 10);
    // Mask 0xF is all four lanes and address 0 is the first block; with no lane left the walk
    // returns 10 instead of 0.
    ExpectOneReport(2, 0xF, 0);
}

struct EraseResetCase {
    const char* name;
    bool afterErase;     // RESET_AFTER_ERASE
    bool byScheme;       // BBM_ERASE
    unsigned resets;     // resets lane 1 sees (no bad blocks there)
};

class EraseResetTest : public WalkTest, public ::testing::WithParamInterface<EraseResetCase> {};

// Lane 1 has no bad blocks, so its counters equal the blocks walked: 24 for the plain erase, 20
// for the scheme's. With RESET_AFTER_ERASE the per-block resets give way to a single one.
TEST_P(EraseResetTest, DieResetPerBlockOrOneDeviceResetAtTheEnd)
{
    const EraseResetCase& c = GetParam();
    if (c.afterErase) parms.dwResetFlags |= RESET_AFTER_ERASE;
    if (c.byScheme) parms.dwAlgoFlags |= BBM_ERASE;
    Sockets(Path::Cpu);
    // Resets made while the job starts must not count, hence the difference taken below.
    const unsigned before = Dev(1).resets;
    EXPECT_EQ(engine->Erase(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_EQ(Dev(1).resets - before, c.resets);
    EXPECT_EQ(Dev(1).erases, c.byScheme ? kBlocks - 4 : kBlocks);
}

// The scheme maps 20 logical blocks (24 less at most 4 bad).
INSTANTIATE_TEST_SUITE_P(Flags, EraseResetTest,
                         ::testing::Values(EraseResetCase{"EveryBlock", false, false, kBlocks},
                                           EraseResetCase{"OnceAtTheEnd", true, false, 1},
                                           EraseResetCase{"EveryMappedBlock", false, true, kBlocks - 4},
                                           EraseResetCase{"OnceAfterTheSchemeWalk", true, true, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(WalkTest, SchemeEraseTouchesOnlyMappedBlocks)
{
    parms.dwAlgoFlags |= BBM_ERASE;
    Sockets(Path::Cpu);
    ASSERT_EQ(ProgramAll(), 0);
    // Block 23 lies past the scheme's 20 logical blocks on every lane.
    for (int lane = 0; lane < 4; ++lane) Dev(lane).SetWord(Row(kBlocks - 1, 2), 0, 0x00);
    EXPECT_EQ(engine->Erase(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t k = 0; k < kImageBlocks; ++k) EXPECT_TRUE(BlockErased(lane, Physical(lane, k)));
        // The word written above is still there, so the scheme's walk ended before block 23.
        EXPECT_FALSE(Dev(lane).PageErased(Row(kBlocks - 1, 2)));
        for (std::uint32_t b : m_bad[lane]) EXPECT_FALSE(Dev(lane).PageErased(Row(b, 0))) << "marks stay";
    }
}

}  // namespace
}  // namespace enginetest
