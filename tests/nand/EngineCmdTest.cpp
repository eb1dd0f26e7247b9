// The command layer: address cycles per style, the ready wait, resets,
// block translation, lane suspension and failure reports.
#include <memory>

#include "EngineFixture.h"

namespace enginetest {
namespace {

using CmdTest = EngineTest;

// One address style with the number of cycles expected for it. Zero cycles stands for a style the
// engine refuses to send at all.
struct AddrCase {
    std::uint32_t style;
    bool rowOnly;
    int cycles;   // address cycles at the device
};

// Takes the parameter interface alone, since EngineTest already brings in the test base class and
// a parameterized base would add a second one.
class AddrStyleTest : public EngineTest, public ::testing::WithParamInterface<AddrCase> {};

// The address bytes of a row for a style, as the device would see them:
// styles 0 and 1 have one column byte and three row bytes, the others two
// column bytes and four row bytes; the style's cycle count takes the first ones.
std::vector<std::uint8_t> ExpectedAddress(std::uint32_t style, bool rowOnly, int cycles, std::uint32_t row)
{
    std::vector<std::uint8_t> all;
    const int columnBytes = style <= 1 ? 1 : 2;
    const int rowBytes = style <= 1 ? 3 : 4;
    // Blocks are addressed from column 0, so the column bytes are zero.
    for (int c = 0; c < columnBytes; ++c) all.push_back(0);
    // Row bytes go out low byte first: block 1000, page 0x3F gives row 0xFA3F, sent as 3F FA 00.
    for (int r = 0; r < rowBytes; ++r) all.push_back(static_cast<std::uint8_t>(row >> (8 * r)));
    const int first = rowOnly ? columnBytes : 0;
    // Cutting to the cycle count drops the high row bytes. Style 2 with 4 cycles sends 00 00 3F FA
    // for that row, and its row-only form sends 3F FA.
    return std::vector<std::uint8_t>(all.begin() + first, all.begin() + first + cycles);
}

TEST_P(AddrStyleTest, CyclesAndBytesPerLane)
{
    const AddrCase c = GetParam();
    nand.dwAleStyle = c.style;
    CreateCustom();
    Initialize();
    // The recorders replace the devices after Initialize, so its traffic is not in the recordings.
    std::vector<std::unique_ptr<RecordingLane>> lanes;
    for (int i = 0; i < 4; ++i) {
        lanes.push_back(std::make_unique<RecordingLane>());
        board.Fpga().AttachLane(i, lanes.back().get());
    }
    engine->CELow();
    // Every lane gets a different block, so swapped lanes would show. The last one gives row
    // 0x100007F, which needs a fourth row byte; no style here sends that many, so the lane sees 7F
    // 00 00 at most.
    unsigned long dieBlocks[4] = {1, 1000, 2047, 0x40001};
    const unsigned long page = 0x3F;
    ASSERT_EQ(engine->BlkAddSet(0x60, false, 9, dieBlocks, page, 5, c.rowOnly), 0);
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t row = static_cast<std::uint32_t>(dieBlocks[i] * 64 + page);
        if (c.cycles == 0) {
            EXPECT_TRUE(lanes[static_cast<std::size_t>(i)]->AddressAfter(0x60).empty());
            // An empty address could also mean that the command went out with no address after it,
            // so the cycles are searched for the command itself.
            bool sentCmd = false;
            for (const auto& cy : lanes[static_cast<std::size_t>(i)]->cycles)
                if (cy.cle && cy.value == 0x60) sentCmd = true;
            EXPECT_FALSE(sentCmd) << "a style above 7 sends no command";
            continue;
        }
        EXPECT_EQ(lanes[static_cast<std::size_t>(i)]->AddressAfter(0x60), ExpectedAddress(c.style, c.rowOnly, c.cycles, row))
            << "lane " << i;
    }
    // Puts the devices back before the recorders, which are local to this test, are destroyed;
    // otherwise the board would keep pointers to freed objects.
    for (int i = 0; i < 4; ++i) board.Fpga().AttachLane(i, &Dev(i));
}

// A row-only count is the full count less the column bytes: one for styles 0 and 1, two for the
// others. Style 8 is the first beyond the known range.
INSTANTIATE_TEST_SUITE_P(
    Styles, AddrStyleTest,
    ::testing::Values(AddrCase{0, false, 3}, AddrCase{0, true, 2}, AddrCase{1, false, 4}, AddrCase{1, true, 3},
                      AddrCase{2, false, 4}, AddrCase{2, true, 2}, AddrCase{3, false, 5}, AddrCase{3, true, 3},
                      AddrCase{4, false, 4}, AddrCase{4, true, 2}, AddrCase{5, false, 5}, AddrCase{5, true, 3},
                      AddrCase{6, false, 5}, AddrCase{6, true, 3}, AddrCase{7, false, 5}, AddrCase{7, true, 3},
                      AddrCase{8, false, 0}),
    [](const ::testing::TestParamInfo<AddrCase>& i) {
        // Test names may hold just letters, digits and underscores and must be unique, so the
        // style and the form are both spelled out.
        return "Style" + std::to_string(i.param.style) + (i.param.rowOnly ? "RowOnly" : "ColumnAndRow");
    });

TEST_F(CmdTest, BusyWaitTimeoutReportedWithOperationSixAndLanes)
{
    CreateDefault();
    Initialize();
    engine->CELow();
    Dev(1).SetStuckBusy(true);
    Dev(2).SetStuckBusy(true);
    // Both stuck lanes go into a single report with mask 0x6, and lanes 0 and 3 stay in the job as
    // 0x9. The answer is 0 because work can go on, so a caller cannot tell from it that lanes were
    // lost.
    EXPECT_EQ(engine->BusyWait(20, AlgorithmTypes::DEV_OP_READ, 0x5003, true), 0) << "sockets remain";
    ASSERT_EQ(host.FailReports().size(), 1u);
    EXPECT_EQ(host.FailReports()[0].op, 6);
    EXPECT_EQ(host.FailReports()[0].mask, 0x6u);
    EXPECT_EQ(host.FailReports()[0].address, 0x5003u);
    EXPECT_EQ(host.FailReports()[0].value, 0u);
    EXPECT_EQ(host.LanesInJob(), 0x9u);
}

TEST_F(CmdTest, BusyWaitTimeoutWithoutReportIsNotReady)
{
    CreateDefault();
    Initialize();
    engine->CELow();
    EXPECT_EQ(engine->BusyWait(20, AlgorithmTypes::DEV_OP_READ, 0, false), 0) << "all ready";
    Dev(3).SetStuckBusy(true);
    // Without reporting, the timeout comes back as the result and no lane is dropped, which leaves
    // the decision to the caller.
    EXPECT_EQ(engine->BusyWait(20, AlgorithmTypes::DEV_OP_READ, 0, false), StdNand::BUSYWAIT_TIMEOUT);
    EXPECT_TRUE(host.FailReports().empty());
    // Lane 3 is still stuck here, so the 0 shows that the device was not looked at.
    EXPECT_EQ(engine->BusyWait(0, AlgorithmTypes::DEV_OP_READ, 0, true), 0) << "count 0 does not poll";
    EXPECT_TRUE(host.FailReports().empty());
}

TEST_F(CmdTest, BusyWaitLastSocketGoneAnswersOne)
{
    CreateDefault();
    Initialize();
    host.SetSocketsInJob(0x1);
    engine->CELow();
    Dev(0).SetStuckBusy(true);
    // The single lane in the job fails, so the answer is 1: nothing is left to work on.
    EXPECT_EQ(engine->BusyWait(10, AlgorithmTypes::DEV_OP_ERASE, 0x1000, true), 1);
    EXPECT_EQ(host.FailReports().back().op, 2);
}

TEST_F(CmdTest, ResetDeviceResetsEveryLaneOnce)
{
    CreateDefault();
    Initialize();
    EXPECT_EQ(engine->ResetDevice(), 0);
    // The count runs from the start of the test, so Initialize must not have added a reset of its
    // own.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Dev(i).resets, 1u);
}

TEST_F(CmdTest, TranslationWithoutPhysicalArrayIsTheBlock)
{
    CreateDefault();
    Initialize();
    unsigned long dieBlocks[4];
    // Filled with 9 beforehand to show that the call really writes die 0 for every lane.
    unsigned long dieIndex[4] = {9, 9, 9, 9};
    EXPECT_EQ(engine->BlockNumTranslate(77, nullptr, dieBlocks, dieIndex), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dieBlocks[i], 77u);
        EXPECT_EQ(dieIndex[i], 0u);
    }
    unsigned long phys[4] = {3000, 3001, 3002, 3003};   // beyond both scheme counts: kept
    // Given physical blocks, the engine uses them lane by lane in place of the block number 5000.
    // The die index array may be null when the caller does not need it.
    engine->BlockNumTranslate(5000, phys, dieBlocks, nullptr);
    EXPECT_EQ(phys[2], 3002u);
    EXPECT_EQ(dieBlocks[2], 3002u);
}

// Two dies of 1024 blocks; die-relative blocks count from the die's first block.
TEST_F(CmdTest, TwoDieTranslationAndSwitch)
{
    NandDieInfo dies[2] = {{0xDC, 8, 0, 1023}, {0xD3, 8, 1024, 2047}};
    parms.dwAlgoFlags = (1u << 8) | SUBTRACT_STARTBLK;
    engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &TC58NVG2S0FTA00_DevSectors, &nand, nullptr,
                                dies, 0, 0, 0, 0, 0, false);
    engine->ProgApiPtrSet(&host);
    Initialize();
    EXPECT_TRUE(LogHas("Disable QS as Multi-Dies not supported yet\n"));

    unsigned long dieBlocks[4];
    unsigned long dieIndex[4];
    // Block 1500 lies in the second die, which starts at 1024, so the block within the die is 1500
    // - 1024 = 476.
    engine->BlockNumTranslate(1500, nullptr, dieBlocks, dieIndex);
    EXPECT_EQ(dieBlocks[0], 476u);
    EXPECT_EQ(dieIndex[3], 1u);
    // 1023 is the last block of die 0, and its number stays the same because that die starts at 0.
    engine->BlockNumTranslate(1023, nullptr, dieBlocks, dieIndex);
    EXPECT_EQ(dieBlocks[1], 1023u);
    EXPECT_EQ(dieIndex[1], 0u);

    // Holds the die wanted for each lane. Die 1 is wanted by lanes 1 and 2, die 2 by none, so a
    // switch to it would have no lane to work on.
    unsigned long lanesDie[4] = {0, 1, 1, 0};
    EXPECT_TRUE(engine->CheckDieExist(1, lanesDie));
    EXPECT_FALSE(engine->CheckDieExist(2, lanesDie));
    EXPECT_EQ(engine->SwitchToDie(1, lanesDie), 1);
    EXPECT_EQ(parms.wDeviceID, 0xD3) << "identification now expects die 1";
    // Lanes 0 and 3 do not want die 1 and are suspended during the switch: mask 0x9, sockets 4 and
    // 1. The call with 0xFF below brings them back.
    EXPECT_EQ(engine->m_SuspendedDutMask, 0x9u);
    EXPECT_EQ(host.SocketState(4), sim::SOCKET_SUSPENDED);
    EXPECT_EQ(host.SocketState(1), sim::SOCKET_SUSPENDED);
    EXPECT_TRUE(engine->SetDutsState(0xFF));
    EXPECT_EQ(engine->m_SuspendedDutMask, 0u);
    EXPECT_EQ(engine->SwitchToDie(0, nullptr), 1);
    EXPECT_EQ(parms.wDeviceID, 0xDC);
}

TEST_F(CmdTest, MisCompareWithoutLanesReportsNothing)
{
    CreateDefault();
    Initialize();
    EXPECT_EQ(engine->MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0, 0x1234, 7), 0);
    EXPECT_TRUE(host.FailReports().empty());
    // Here 1 means that a miscompare was reported, even though three lanes are still in the job;
    // BusyWait's 1 means that none are left.
    EXPECT_EQ(engine->MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0x8, 0x1234, 7), 1);
    ASSERT_EQ(host.FailReports().size(), 1u);
    EXPECT_EQ(host.FailReports()[0].op, 3);
    EXPECT_EQ(host.FailReports()[0].value, 7u);
    AlgorithmTypes::DEV_OP_E op{};
    std::uint64_t value = 0;
    // The same failure is also kept in the service object, lane by lane. The value stored there is
    // the address 0x1234, while the 7 goes to the host's report.
    theLM_Phapi.SocketFailStatusGet(3, op, value);
    EXPECT_EQ(op, AlgorithmTypes::DEV_OP_PROGRAM);
    EXPECT_EQ(value, 0x1234u);
}

TEST_F(CmdTest, SuspendAndResumeOnlyWhatTheEngineSuspended)
{
    CreateDefault();
    Initialize();
    host.SetSocketsInJob(0xE);   // lane 0 not in the job
    EXPECT_TRUE(engine->SetDutsState(0xFF));
    EXPECT_EQ(engine->m_SuspendedDutMask, 0u);
    EXPECT_TRUE(engine->SetDutsState(0x4));
    // Lanes 1 to 3 are in the job and lane 2 is to stay: 0xE without 0x4 gives 0xA. Lane 0 is not
    // in the mask, because the engine did not take it out and so must not bring it back.
    EXPECT_EQ(engine->m_SuspendedDutMask, 0xAu);
    EXPECT_EQ(host.SocketState(4 - 1), sim::SOCKET_SUSPENDED);
    EXPECT_EQ(host.SocketState(4 - 2), sim::SOCKET_ACTIVE);
    EXPECT_TRUE(engine->SetDutsState(0xFF));
    EXPECT_EQ(host.SocketState(4 - 1), sim::SOCKET_ACTIVE);
    EXPECT_EQ(engine->m_SuspendedDutMask, 0u);
    EXPECT_EQ(host.SocketState(4), sim::SOCKET_UNUSED) << "a lane the engine did not suspend stays out";
}

}  // namespace
}  // namespace enginetest
