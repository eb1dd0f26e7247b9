// The page state machine: set-up, reset, result codes and pipelined page
// transfers through the driver against the simulated board and devices.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DriverFixture.h"
#include "FpgaEngines.h"
#include "NANDAPI.h"
#include "TestSupport.h"

namespace {

using sim::fpga::kBitError;
using sim::fpga::kSmBusyWait;
using sim::fpga::kSmCompQ;
using sim::fpga::kSmCount;
using sim::fpga::kSmCtrl;
using sim::fpga::kSmStartAddr;
using sim::fpga::kSwitchMask2;
using Parms = NANDHardwareAPI::NAND_API_PARMS;

constexpr std::uint32_t kPage = 4320;
constexpr std::uint32_t kPagesPerBlock = 64;

Parms PartParms(std::uint32_t width = 8, std::uint32_t delay = 0)
{
    return Parms{kPage, 5, width, 2, true, delay};
}

// Test data of one page: a pattern that differs per page and lane.
std::vector<std::uint8_t> PageData(unsigned seed)
{
    std::vector<std::uint8_t> d(kPage);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
    return d;
}

// State-machine address words of a large-page part with five cycles: two
// column cycles, then the row bytes; lane s's byte in bits 8s to 8s + 7.
std::vector<unsigned long> AddrWords(const std::uint32_t rows[4])
{
    std::vector<unsigned long> w(5, 0);
    for (unsigned s = 0; s < 4; ++s)
        for (unsigned c = 0; c < 3; ++c) w[2 + c] |= static_cast<unsigned long>((rows[s] >> (8 * c)) & 0xFF) << (8 * s);
    return w;
}

class SmTest : public boardtest::DriverTest {
protected:
    void PowerUp(Parms p = PartParms()) { PowerUpForSm(p); }
    sim::FpgaReg& R(std::uintptr_t off) { return board.Fpga().At(off); }
    sim::FpgaStateMachine& Sm() { return board.Engines().Sm(); }
};

// ---- set-up ----

struct InitCase {
    std::uint16_t version;
    std::uint8_t revision;
    std::uint32_t width;
    std::uint32_t halfOffset;
    std::uint32_t pageRamSize;
    std::uint32_t busBits;
};

TEST_F(SmTest, InitNandParametersFollowsWidthRevisionAndKind)
{
    const InitCase cases[] = {
        {0xF110, 3, 8, 0x1000, 0x2400, 0x300},  {0xF110, 3, 16, 0x800, 0x1200, 0x400},
        {0xF111, 4, 8, 0x4000, 0x2400, 0x300},  {0xF111, 4, 16, 0x1000, 0x1200, 0x400},
        {0xF112, 2, 8, 0x1000, 0x2400, 0x300},  {0xF112, 2, 16, 0x800, 0x1200, 0x400},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " rev " << int(c.revision) << " width " << c.width);
        Make(c.version, c.revision);
        Parms p{2112, 4, c.width, 5, false, 0};
        api->SM_InitNandParameters(&p);
        EXPECT_EQ(api->m_dwBRAMHalfOffset, c.halfOffset);
        EXPECT_EQ(api->m_dwPageRAMSize, c.pageRamSize);
        EXPECT_EQ(api->m_dwDataMask, c.width == 8 ? 0xFFu : 0xFFFFu);
        EXPECT_EQ(api->m_ucDataWidth, c.width);
        EXPECT_EQ(R(kSmCount).value, 4u | c.busBits | (5u << 12));
        EXPECT_EQ(R(kSmStartAddr).value, 2112u);
        EXPECT_TRUE(testsupport::ConsoleHas(
            "NandAPI params: PageSize=2112\tNumAddrBytes=4\tTwoByteReadCmd=0\tWaitStates=5"));
        api->DeleteObj();
        api = nullptr;
    }
}

TEST_F(SmTest, InitNandParametersRefusesOtherWidths)
{
    Make(0xF111, 6);
    Parms p = PartParms(12);
    auto e = ExpectError([&] { api->SM_InitNandParameters(&p); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "unsupported data width");
}

TEST_F(SmTest, BusyWaitRegisterOnlyFromRevision6)
{
    Make(0xF111, 6);
    Parms p = PartParms(8, 10);
    api->SM_InitNandParameters(&p);
    EXPECT_EQ(R(kSmBusyWait).value, 480u);
    EXPECT_TRUE(testsupport::ConsoleHas("*m_SM_BUSYWAIT_REG = #480(clks at 48Mhz)"));
}

TEST_F(SmTest, BusyWaitBelowRevision6OnlyWarns)
{
    // The board model faults on any access to the missing register.
    Make(0xF111, 5);
    Parms p = PartParms(8, 10);
    api->SM_InitNandParameters(&p);
    EXPECT_TRUE(testsupport::ConsoleHas(
        "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #10!!!!!"));
    EXPECT_FALSE(testsupport::ConsoleHas("*m_SM_BUSYWAIT_REG = #0(clks at 48Mhz)"));
}

TEST_F(SmTest, BusyWaitDelaysTheReadyPoll)
{
    Make(0xF111, 6);
    PowerUp(PartParms(8, 100));   // 100 us, 4800 clocks
    const auto d = PageData(1);
    const std::uint32_t rows[4] = {64, 64, 64, 64};
    auto w = AddrWords(rows);
    api->SM_SetNandAddr(w.data(), false);
    api->CopyData2BRAM(const_cast<std::uint8_t*>(d.data()), false, kPage);
    api->SM_DataWriteBuff8(kPage, false);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
    const auto& t = Sm().Transfers().back();
    EXPECT_GE(t.endNs - t.startNs, 100000u + board.Device(0).timings.programNs);
}

// ---- register verify failures ----

struct StuckCase {
    std::uintptr_t reg;
    std::uint32_t bits;
    const char* text;
};

TEST_F(SmTest, InitNandParametersVerifiesItsRegisters)
{
    Make(0xF111, 6);
    const StuckCase cases[] = {
        {kSmCount, 0x8000, "SM_COUNT_REG verify fail"},
        {kSmStartAddr, 0x10000, "m_SM_START_ADDR_REG verify fail"},
    };
    for (const StuckCase& c : cases) {
        R(c.reg).stuckHigh = c.bits;
        Parms p = PartParms();
        auto e = ExpectError([&] { api->SM_InitNandParameters(&p); });
        EXPECT_EQ(e.code, 32);
        EXPECT_EQ(e.text, c.text);
        R(c.reg).stuckHigh = 0;
    }
}

TEST_F(SmTest, SetFPGADefaultsAndClearCheckEveryRegister)
{
    Make(0xF111, 6);
    const StuckCase cases[] = {
        {kSwitchMask2, 0x1, "SetFPGADefaults: Register reset fail"},
        {sim::fpga::kPinSwitch, 0x100, "SetFPGADefaults: Register reset fail"},
        {kSmCtrl, 0x1, "Clear: SM busy fail"},
        {kSmCtrl, 0x100, "Clear: SM reset failed"},
        {kSmCompQ, 0x2, "Clear: Compare result reset failed"},
        {kBitError, 0x10, "Clear: BitError result reset failed"},
    };
    for (const StuckCase& c : cases) {
        SCOPED_TRACE(c.text);
        R(c.reg).stuckHigh = c.bits;
        auto e = ExpectError([&] { api->SetFPGADefaults(); });
        EXPECT_EQ(e.code, 32);
        EXPECT_EQ(e.text, c.text);
        R(c.reg).stuckHigh = 0;
    }
    api->SetFPGADefaults();
}

// ---- reset and the timer tick ----

TEST_F(SmTest, ClearHoldsTheResetForOneTickAcrossTheWrap)
{
    Make(0xF111, 6);
    for (std::uint16_t startTick : {std::uint16_t{0xFFFF}, std::uint16_t{0xFFFE}, std::uint16_t{0x1234}}) {
        board.Timer().SetCounter(startTick);
        const std::uint64_t t0 = board.Bus().NowNs();
        const std::size_t edges = Sm().ResetEdges().size();
        api->SM_Clear();
        ASSERT_EQ(Sm().ResetEdges().size(), edges + 2);
        const auto [upNs, up] = Sm().ResetEdges()[edges];
        const auto [downNs, down] = Sm().ResetEdges()[edges + 1];
        EXPECT_TRUE(up);
        EXPECT_FALSE(down);
        const std::uint64_t tick = board.Timer().tickNs;
        // Raised within the start tick, released once the counter moved on
        // (0xFFFF moves on to 0), and not a whole further tick later.
        EXPECT_LT(upNs - t0, tick);
        EXPECT_GE(downNs - t0, tick);
        EXPECT_LT(downNs - t0, 2 * tick + 1000);
    }
}

TEST_F(SmTest, ClearDoesNotHangOnAStoppedTimer)
{
    Make(0xF111, 6);
    board.Timer().tickNs = 1ull << 60;   // never ticks within the test
    board.Timer().SetCounter(0x4000);
    api->SM_Clear();
    EXPECT_TRUE(testsupport::ConsoleHas("Clear: timer tick not seen after 100000 reads"));
    EXPECT_EQ(R(kSmCtrl).value, 0u);
}

// ---- result codes ----

class SmPageTest : public SmTest {
protected:
    void SetUp() override
    {
        SmTest::SetUp();
        Make(0xF111, 6);
        PowerUp();
    }
    // Program (or compare) the same page of block `block` on all lanes from half h.
    void Load(std::uint32_t row, bool h, const std::vector<std::uint8_t>& d)
    {
        const std::uint32_t rows[4] = {row, row, row, row};
        auto w = AddrWords(rows);
        api->SM_SetNandAddr(w.data(), h);
        api->CopyData2BRAM(const_cast<std::uint8_t*>(d.data()), h, kPage);
    }
    // Lets the running transfer send its cycles (not yet its end).
    void SendCycles(std::uint64_t ns)
    {
        board.Bus().AdvanceNs(ns);
        board.Engines().Advance();
    }
    bool DeviceHolds(int lane, std::uint32_t row, const std::vector<std::uint8_t>& d)
    {
        auto p = board.Device(lane).Page(row);
        for (std::size_t i = 0; i < d.size(); ++i)
            if ((p.at(i) & 0xFF) != d[i]) return false;
        return true;
    }
};

TEST_F(SmPageTest, PipelinedProgramAndCompareOfTwoPages)
{
    const auto d0 = PageData(1), d1 = PageData(2);
    const std::uint32_t row0 = 5 * kPagesPerBlock, row1 = row0 + 1;
    // Page 0 from half 0, page 1 loaded into half 1 while page 0 programs.
    Load(row0, false, d0);
    api->SM_DataWriteBuff8(kPage, false);
    Load(row1, true, d1);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
    api->SM_DataWriteBuff8(kPage, true);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_TRUE(DeviceHolds(lane, row0, d0)) << lane;
        EXPECT_TRUE(DeviceHolds(lane, row1, d1)) << lane;
    }
    ASSERT_GE(Sm().Transfers().size(), 2u);
    const auto& t1 = Sm().Transfers().back();
    EXPECT_EQ(t1.slot, 1u);
    EXPECT_EQ(t1.dataB, sim::fpga::kPageBuf1);
    EXPECT_EQ(t1.lanes, 0xFu);

    // The same pages compared; then one flipped bit on lane 2 in page 1.
    board.Device(2).FlipStored(row1, 100, 0x04);
    Load(row0, false, d0);
    api->SM_DataCompareBuff8(kPage, false, true);
    Load(row1, true, d1);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0);
    api->SM_DataCompareBuff8(kPage, true, true);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0x04);
    EXPECT_EQ(api->m_pBitErrReg.Read(), 1u << 8);
}

TEST_F(SmPageTest, WritingTheHalfInUseIsCaught)
{
    const auto d0 = PageData(3);
    Load(kPagesPerBlock * 7, false, d0);
    api->SM_DataWriteBuff8(kPage, false);
    // A page loop with the wrong parity refills the half still being sent.
    EXPECT_THROW(api->CopyData2BRAM(const_cast<std::uint8_t*>(d0.data()), false, kPage), sim::BusFault);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
    api->CopyData2BRAM(const_cast<std::uint8_t*>(d0.data()), false, kPage);   // free again
}

TEST_F(SmPageTest, LanesThatStayBusyTimeOut)
{
    const auto d = PageData(4);
    Load(kPagesPerBlock * 9, false, d);
    api->SM_DataWriteBuff8(kPage, false);
    SendCycles(250000);   // the page is in; the devices program
    board.Device(1).SetStuckBusy(true);
    board.Device(3).SetStuckBusy(true);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0xAA);
    EXPECT_TRUE(testsupport::ConsoleHas("ProgData_GetResult: DUT timeout, mask 0xA"));
    EXPECT_FALSE(Sm().Running());
    EXPECT_EQ(api->m_pSMCtrlReg.Read() & 0xFF, 0u);   // the reset pulse cleared the flags
}

TEST_F(SmPageTest, CompareLanesThatStayBusyTimeOut)
{
    const auto d = PageData(4);
    Load(kPagesPerBlock * 9, false, d);
    api->SM_DataCompareBuff8(kPage, false, true);
    SendCycles(1000);   // read command and address are out; the devices read
    board.Device(0).SetStuckBusy(true);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0x11);
    EXPECT_TRUE(testsupport::ConsoleHas("VerData_GetResult: DUT timeout, mask 0x1"));
}

TEST_F(SmPageTest, AStuckStateMachineGives0xFF)
{
    const auto d = PageData(5);
    Load(kPagesPerBlock * 10, false, d);
    Sm().StallNextTransfer();
    api->SM_DataWriteBuff8(kPage, false);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0xFF);
    EXPECT_TRUE(testsupport::ConsoleHas("ProgData_GetResult: SM timeout"));
    Sm().StallNextTransfer();
    api->SM_DataCompareBuff8(kPage, false, false);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0xFF);
    EXPECT_TRUE(testsupport::ConsoleHas("VerData_GetResult: SM timeout"));
    EXPECT_FALSE(Sm().Running());
}

TEST_F(SmPageTest, AnInvalidCompareResultIsAnError)
{
    const std::vector<std::uint8_t> d(kPage, 0xFF);   // the erased page compares clean
    Load(kPagesPerBlock * 11, false, d);
    api->SM_DataCompareBuff8(kPage, false, true);
    R(kSmCompQ).stuckHigh = 0x105;
    auto e = ExpectError([&] { api->SM_VerData_GetResult(); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "VerData_GetResult: invalid SM_COMP_Q_REG");
    EXPECT_TRUE(testsupport::ConsoleHas("VerData_GetResult: SM_COMP_Q_REG return 0x105"));
    R(kSmCompQ).stuckHigh = 0;
}

TEST_F(SmPageTest, InterleavedVerifyFailuresAreTheProgramResult)
{
    const auto d = PageData(7);
    const std::uint32_t row = kPagesPerBlock * 12;
    board.Device(1).FlipOnRead(row, 17, 0x80);
    board.Device(1).FlipOnRead(row + 1, 17, 0x80);
    api->SM_SetInterleavedVerify(true);
    EXPECT_EQ(R(kSmCount).value & 0x20, 0x20u);
    Load(row, false, d);
    api->SM_DataWriteBuff8(kPage, false);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0x02);
    EXPECT_TRUE(Sm().Transfers().back().verify);

    // Without it the program result says nothing about the data.
    api->SM_SetInterleavedVerify(false);
    Load(row + 1, true, d);
    api->SM_DataWriteBuff8(kPage, true);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
}

// ---- the module's poll loop ----

// A transfer run to its result once with every poll costing its bus access
// and once with the board moving over the polls that cannot see a change:
// the same result and simulated time within a ready sample, far fewer
// accesses. A hung lane, a stalled transfer or a transfer longer than the
// skip limit is polled as on the board, so the module's own poll budget runs
// out as there (a lane time-out keeps the module polling its whole budget; a
// busy-wait delay past the compare's budget is the module's time-out).
struct PollCase {
    const char* name;
    bool compare;              // a page compare, else a program
    bool readBack;             // the program's interleaved verify
    unsigned flipLanes;        // lanes whose next read shows a flipped bit
    unsigned hungLanes;        // lanes that hang once the cycles are out
    bool stall;                // the transfer never ends
    std::uint32_t delayUs;     // busy-wait delay before the ready wait
    unsigned char result;
    bool skips;                // the board may move over the polls
};

class SmPollTest : public SmPageTest, public ::testing::WithParamInterface<PollCase> {
protected:
    struct Outcome {
        unsigned result;
        std::uint64_t ns;         // from the start to the result
        std::uint64_t accesses;   // bus accesses of the result call
    };
    Outcome Run(bool skip, std::uint32_t row)
    {
        const PollCase& c = GetParam();
        const auto d = PageData(row);
        if (c.compare) {
            Load(row, false, d);
            api->SM_DataWriteBuff8(kPage, false);
            EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
        }
        for (int lane = 0; lane < 4; ++lane)
            if (c.flipLanes & (1u << lane)) board.Device(lane).FlipOnRead(row, 17, 0x80, 1);
        PowerUp(PartParms(8, c.delayUs));
        Sm().skipPolls = skip;
        api->SM_SetInterleavedVerify(c.readBack);
        Load(row, false, d);
        if (c.stall) Sm().StallNextTransfer();
        const std::uint64_t t0 = board.Bus().NowNs();
        if (c.compare)
            api->SM_DataCompareBuff8(kPage, false, true);
        else
            api->SM_DataWriteBuff8(kPage, false);
        if (c.hungLanes) {
            SendCycles(c.compare ? 1000 : 250000);
            for (int lane = 0; lane < 4; ++lane)
                if (c.hungLanes & (1u << lane)) board.Device(lane).SetStuckBusy(true);
        }
        const std::uint64_t a0 = board.Bus().accessCount;
        const unsigned r = c.compare ? api->SM_VerData_GetResult() : api->SM_ProgData_GetResult();
        Outcome o{r, board.Bus().NowNs() - t0, board.Bus().accessCount - a0};
        for (int lane = 0; lane < 4; ++lane) board.Device(lane).SetStuckBusy(false);
        SendCycles(20'000'000);
        api->SM_SetInterleavedVerify(false);
        Sm().skipPolls = true;
        PowerUp();
        return o;
    }
};

TEST_P(SmPollTest, SkippedPollsChangeNothingTheModuleSees)
{
    const PollCase& c = GetParam();
    const Outcome board = Run(false, kPagesPerBlock * 20);
    const Outcome skipped = Run(true, kPagesPerBlock * 20 + 1);
    EXPECT_EQ(board.result, c.result);
    EXPECT_EQ(skipped.result, c.result);
    if (c.skips) {
        const auto diff = static_cast<long long>(skipped.ns) - static_cast<long long>(board.ns);
        EXPECT_LE(std::llabs(diff), static_cast<long long>(2 * Sm().timing.readyPollNs))
            << "board " << board.ns << " ns, skipped " << skipped.ns << " ns";
        EXPECT_GT(board.accesses, 1000u);
        EXPECT_LT(skipped.accesses, 20u);
    } else {
        // At most the first cycles of a long transfer are moved over.
        const auto diff = static_cast<long long>(skipped.ns) - static_cast<long long>(board.ns);
        EXPECT_LE(std::llabs(diff), static_cast<long long>(Sm().timing.readyPollNs))
            << "board " << board.ns << " ns, skipped " << skipped.ns << " ns";
        EXPECT_GE(skipped.accesses + 20, board.accesses);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmPollTest,
    ::testing::Values(PollCase{"Program", false, false, 0, 0, false, 0, 0x00, true},
                      PollCase{"ProgramWithReadBack", false, true, 0x2, 0, false, 0, 0x02, true},
                      PollCase{"Compare", true, false, 0x4, 0, false, 0, 0x04, true},
                      PollCase{"ProgramAfterABusyWaitDelay", false, true, 0, 0, false, 500, 0x00, true},
                      PollCase{"ProgramLanesHang", false, false, 0, 0xA, false, 0, 0xAA, false},
                      PollCase{"CompareLaneHangs", true, false, 0, 0x1, false, 0, 0x11, false},
                      PollCase{"StalledTransfer", false, false, 0, 0, true, 0, 0xFF, false},
                      PollCase{"CompareOutlastsItsPollBudget", true, false, 0, 0, false, 7000, 0xFF, false}),
    [](const ::testing::TestParamInfo<PollCase>& i) { return std::string(i.param.name); });

// Reads of the control register with other accesses between them are not a
// poll loop: each costs its own bus time and the transfer runs as it will.
TEST_F(SmPageTest, ControlReadsAmongOtherAccessesSkipNothing)
{
    const auto d = PageData(9);
    Load(kPagesPerBlock * 21, false, d);
    api->SM_DataWriteBuff8(kPage, false);
    const std::uint64_t t0 = board.Bus().NowNs();
    for (int i = 0; i < 50; ++i) {
        EXPECT_NE(api->m_pSMCtrlReg.Read() & 0x1, 0u);
        (void)api->m_SM_COUNT_REG.Read();
    }
    EXPECT_TRUE(Sm().Running());
    EXPECT_LT(board.Bus().NowNs() - t0, 100 * 2 * board.Bus().accessNs);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
}

// ---- page buffers ----

TEST_F(SmPageTest, CopyRoundsUpWithoutReadingPastTheBuffer)
{
    auto& ram = board.Fpga().Ram(sim::FpgaRamId::PageBuf0);
    ram.SetWord(1081, 0x12345678);
    std::vector<std::uint8_t> d(4321);   // exactly the caller's bytes
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i);
    api->CopyData2BRAM(d.data(), false, d.size());
    EXPECT_EQ(ram.Word(0), 0x00010203u);
    EXPECT_EQ(ram.Word(1079), (0xDCu << 24) | (0xDDu << 16) | (0xDEu << 8) | 0xDFu);
    EXPECT_EQ(ram.Word(1080), 0xE0FFFFFFu);   // byte 4320, then padding
    EXPECT_EQ(ram.Word(1081), 0x12345678u);   // 1081 words written, no more
}

class SmSmallBufferTest : public SmTest {};

TEST_F(SmSmallBufferTest, PagesLargerThanAHalfAreRefusedBelowRevision4)
{
    Make(0xF110, 3);
    PowerUp();
    EXPECT_EQ(api->SM_BRAMHalfBytes(), 0x1000u);
    EXPECT_FALSE(api->SM_PageFits(kPage));
    EXPECT_TRUE(api->SM_PageFits(2112));
    auto d = PageData(8);
    for (bool second : {false, true}) {
        auto e = ExpectError([&] { api->CopyData2BRAM(d.data(), second, kPage); });
        EXPECT_EQ(e.code, 552);
        EXPECT_EQ(e.text, "page does not fit the FPGA page buffer");
    }
    auto e = ExpectError([&] { api->SM_DataWriteBuff8(kPage, true); });
    EXPECT_EQ(e.code, 552);
    EXPECT_TRUE(board.Engines().Sm().Transfers().empty());

    // A page that fits goes through the half inside buffer 0's RAM.
    api->CopyData2BRAM(d.data(), true, 2112);
    const std::uint32_t first = std::uint32_t{d[0]} << 24 | std::uint32_t{d[1]} << 16 | std::uint32_t{d[2]} << 8 | d[3];
    EXPECT_EQ(board.Fpga().Ram(sim::FpgaRamId::PageBuf0).Word(0x1000 / 4), first);
}

}  // namespace
