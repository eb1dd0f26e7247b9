// Pins, address cycles, static drive, bursts and compares through the
// driver and the pin-engine model, cycle by cycle.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "DriverFixture.h"

using boardtest::DriverTest;
using boardtest::ScriptLane;
using Cycle = ScriptLane::Cycle;
using namespace sim::fpga;

namespace {

// Fixture for tests at port level. Four scripted lanes stand where the devices would be: a test
// loads the words a lane will return into answers and afterwards reads the write cycles the lane
// received from cycles.
class PinEngine : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // The model is handed pointers into the lanes array, so the array has to stay in place for
        // the whole test. MakeNand follows, which means the driver comes up with the lanes already
        // connected.
        for (int i = 0; i < 4; ++i) board.Fpga().AttachLane(i, &lanes[i]);
        MakeNand();
    }
    // Renders the recorded accesses as direction, four-digit hex offset, unpadded hex value and a
    // space, so a write of 0x22 at 0x404 becomes "W0404=22 ". Expected strings therefore end in a
    // space. The offset is cast because %X takes an unsigned int, not a pointer-sized integer.
    std::string Trace()
    {
        std::string s;
        char b[48];
        for (const auto& a : board.Fpga().Trace()) {
            std::snprintf(b, sizeof b, "%c%04X=%X ", a.write ? 'W' : 'R', static_cast<unsigned>(a.offset), a.value);
            s += b;
        }
        return s;
    }
    std::array<ScriptLane, 4> lanes;
};

TEST_F(PinEngine, ChipEnableSelectsOnlyActiveLanes)
{
    // Mask 0b0101 puts lanes 0 and 2 in the job. Chip enable is active low, so driving it low
    // clears bits 0 and 2 of register 4 and leaves 0b1010, while driving it high sets all four
    // bits again.
    host.SetSocketsInJob(0b0101);
    api->PinSet(PIN_CE, PIN_LEVEL_HIGH);
    EXPECT_EQ(board.Reg(4) & 0xF, 0xFu);
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    EXPECT_EQ(board.Reg(4) & 0xF, 0b1010u);
    EXPECT_EQ(board.Fpga().SelectedLanes(), 0b0101u);
    api->PinSet(PIN_CE, PIN_LEVEL_HIGH);
    EXPECT_EQ(board.Reg(4) & 0xF, 0xFu);
    EXPECT_EQ(ExpectError([&] { api->PinSet(PIN_CE, static_cast<PIN_LEVEL_E>(2)); }).code, 553);
}

TEST_F(PinEngine, OtherPinsGoToTheHost)
{
    // Calls logged during set-up are dropped first, because the comparison below is against the
    // complete call list.
    host.ClearCalls();
    api->PinSet(static_cast<PIN_NAME_E>(21), PIN_LEVEL_HIGH);
    EXPECT_EQ(host.Calls(), std::vector<std::string>{"PinLevelSet(21,1)"});
}

TEST_F(PinEngine, NandModeSetup)
{
    EXPECT_EQ(board.Reg(8) & 0xFFu, 0x3Fu);
    EXPECT_EQ(board.Reg(9) & 0x3u, 0u);
    EXPECT_EQ(board.Reg(26) & 0x110u, 0x110u);
    EXPECT_EQ(api->m_dwCLEMask, 0x10u);
    EXPECT_EQ(api->m_dwALEMask, 0x20u);
    EXPECT_EQ(api->m_dwPinMode, 0xF0u);
    // The fixture has put the driver in NAND mode, where InitPins is refused with code 32. The
    // mode in which it is accepted is covered by the PinEngineNonNand test below.
    EXPECT_EQ(ExpectError([&] { api->InitPins(PIN_CE, PIN_NAND_WE, PIN_NAND_OE, PIN_NAND_CLE, PIN_NAND_ALE); }).code,
              32);
}

TEST_F(PinEngine, AddressCycleGivesEveryLaneItsWord)
{
    // Register 7 shows up in the trace at 0x041C. A recognisable value proves that the driver
    // saves it, overwrites it with FFFF for the cycle and puts it back afterwards.
    board.SetReg(7, 0x1234);
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    board.Fpga().TraceOn(true);
    unsigned short w[4] = {0x11, 0x22, 0x33, 0x44};
    api->AddrWriteSet(w);
    // Order matters here: the four lane words are loaded, register 7 is switched, the
    // address-latch bit 0x20 is raised, one write to 0x0802 makes the cycle, and then everything
    // is undone. The 0 in that write is not what the lanes receive.
    EXPECT_EQ(Trace(),
              "W0400=11 W0404=22 W0408=33 W040C=44 R041C=1234 W041C=FFFF "
              "R0410=0 W0410=20 W0802=0 R0410=20 W0410=0 W041C=1234 "
              "W0400=0 W0404=0 W0408=0 W040C=0 ");
    // One shared write must reach lane i as its own word, for example 0x33 on lane 2, with the
    // latch flag set.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lanes[i].cycles, (std::vector<Cycle>{{false, true, static_cast<std::uint16_t>(0x11 * (i + 1))}}));
}

TEST_F(PinEngine, SetDataPinsDrivesStatically)
{
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    board.Fpga().TraceOn(true);
    api->SetDataPins(0xA5A5, true);
    // Bit 0x40 is set in the register at 0x0410 and stays set, whereas the same bit at 0x0420 is
    // raised just around the data access (3F to 7F and back to 3F). The lanes see no cycle from
    // that access.
    EXPECT_EQ(Trace(), "R0410=0 W0410=40 R0420=3F W0420=7F W0802=A5A5 R0420=7F W0420=3F ");
    EXPECT_EQ(board.Fpga().DataLinesDriven(), 0xA5A5);
    // Turning the trace on again starts a fresh one, so the next expected string covers the second
    // call alone. With false, the access to 0x0802 is a read instead of a write.
    board.Fpga().TraceOn(true);
    api->SetDataPins(0, false);
    EXPECT_EQ(Trace(), "R0410=40 W0410=40 R0420=3F W0420=7F R0802=0 R0420=7F W0420=3F ");
    for (auto& l : lanes) {
        EXPECT_TRUE(l.cycles.empty());
        EXPECT_EQ(l.readCount, 0u);
    }
    EXPECT_EQ(board.Reg(4) & 0x40, 0x40u);   // stays driven
}

TEST_F(PinEngine, SetDataPinsOutsideNandModeDoesNothing)
{
    api->Initialize(&host, false);
    // Comparing the bus access count is stricter than looking at registers: the call may not even
    // read a port.
    const auto before = board.Bus().accessCount;
    api->SetDataPins(0x1, true);
    EXPECT_EQ(board.Bus().accessCount, before);
}

TEST_F(PinEngine, CountingCompareStopsCountingPastTheAllowance)
{
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    // With a zero mask, bit 8 still takes part in the compare, which the lane 3 script depends on.
    MaskPort() = 0;
    unsigned char buf[4] = {0x00, 0x00, 0x00, 0x00};
    // Lane 1: 1 differing bit on byte 0, 3 on byte 1, then more that must not count.
    lanes[1].answers = {0x01, 0x07, 0xFF, 0x0F};
    // Lane 2: 2 bits in all, within the allowance.
    lanes[2].answers = {0x00, 0x00, 0x03, 0x00};
    // Lane 3: a difference above bit 7 flags the lane but the 8-bit form does not count it.
    lanes[3].answers = {0x0100, 0x00, 0x00, 0x00};
    lanes[0].answers = {0x00, 0x00, 0x00, 0x00};
    // The entries start at 7 so that an untouched entry can be told from one written with 0.
    unsigned long out[4] = {7, 7, 7, 7};
    EXPECT_EQ(api->DataCompareBuff8(buf, 4, 2, out), 0x2);
    // Lane 1 has one differing bit after byte 0, within the allowance of 2. Byte 1 adds three,
    // making 4, so counting ends there. The result packs the index 1 in the low bits and the count
    // 4 from bit 24 up, giving 0x04000001.
    EXPECT_EQ(out[1], 1ul | (4ul << 24));
    EXPECT_EQ(out[0], 7ul);
    EXPECT_EQ(out[2], 7ul);
    EXPECT_EQ(out[3], 7ul);
}

TEST_F(PinEngine, CountingCompareWithNegativeAllowanceFailsEveryLane)
{
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    MaskPort() = 0xFF00;
    for (auto& l : lanes) l.answers = {0x00, 0x00};
    lanes[0].answers = {0xFF, 0xFF};
    unsigned char buf[2] = {0, 0};
    unsigned long out[4] = {7, 7, 7, 7};
    // With an allowance of -1 even lanes 1 to 3, whose data matches, are reported as failed. No
    // entry in out is written, not even for lane 0, which differs in all eight bits of both bytes.
    EXPECT_EQ(api->DataCompareBuff8(buf, 2, -1, out), 0xF);
    for (auto o : out) EXPECT_EQ(o, 7ul);
}

TEST_F(PinEngine, CountingCompare16CountsAllSixteenBits)
{
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    MaskPort() = 0;
    for (auto& l : lanes) l.answers = {0x1234, 0x0000};
    // XOR with 0x8001 flips bits 15 and 0. Both must count to exceed the allowance of 1; a count
    // of the low byte alone would find one bit and pass the lane. The failure is at index 0, so
    // out[3] becomes 0x02000000.
    lanes[3].answers = {0x1234 ^ 0x8001, 0x0000};
    unsigned short buf[2] = {0x1234, 0x0000};
    unsigned long out[4] = {};
    EXPECT_EQ(api->DataCompareBuff16(buf, 2, 1, out), 0x8);
    EXPECT_EQ(out[3], 0ul | (2ul << 24));
}

TEST_F(PinEngine, PlainCompareOrsTheLaneFlags)
{
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    MaskPort() = 0xFF00;
    for (auto& l : lanes) l.answers = {0x10, 0x20, 0x30};
    // The mismatches fall on different bytes, lane 0 on the second and lane 2 on the third. The
    // result 0x1 | 0x4 = 0x5 shows that flags accumulate over the buffer instead of reflecting the
    // last byte.
    lanes[0].answers = {0x10, 0x21, 0x30};
    lanes[2].answers = {0x10, 0x20, 0x3F};
    unsigned char buf[3] = {0x10, 0x20, 0x30};
    EXPECT_EQ(api->DataCompareBuff8(buf, 3), 0x5);
}

TEST_F(PinEngine, PerLaneCompareUsesTheLaneWords)
{
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    MaskPort() = 0xFF00;
    for (int i = 0; i < 4; ++i) {
        lanes[i].answers = {static_cast<std::uint16_t>(0x40 + i)};
        // Lane 2 is told to expect 0x49 but answers 0x42; the other lanes expect exactly what they
        // answer. While mode bit 0x08 is set, the gang-port read must therefore return flag 0x4
        // alone.
        api->m_pDutAddrReg[i] = static_cast<std::uint16_t>(0x40 + (i == 2 ? 9 : i));
    }
    api->m_pModeReg.SetBits(0x08);
    EXPECT_EQ(api->m_pGangPort.Read(), 0x4);
    api->m_pModeReg.ClearBits(0x08);
    EXPECT_EQ(api->m_pDutDataReg[3].Read(), 0x43);
}

// The bursts and compares give the same port traffic whatever the buffer's
// alignment and length.
TEST_F(PinEngine, AlignedAndUnalignedBurstsMatch)
{
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    alignas(4) unsigned char store[20];
    for (int i = 0; i < 20; ++i) store[i] = static_cast<unsigned char>(0xA0 + i);
    // Runs a burst under a fresh trace and keeps just the values written to the gang port, in
    // order, so different paths through the driver can be compared directly.
    auto traffic = [&](auto fn) {
        board.Fpga().TraceOn(true);
        fn();
        std::vector<std::uint32_t> v;
        for (const auto& a : board.Fpga().Trace())
            if (a.offset == kGangPort && a.write) v.push_back(a.value);
        return v;
    };
    alignas(4) unsigned char shifted[24];
    // The store is aligned to four bytes, so shifted + 1 is certain to be an odd address holding
    // the same 16 bytes.
    std::memcpy(shifted + 1, store, 16);
    const auto aligned = traffic([&] { api->DataWriteBuff8(store, 16); });
    const auto unaligned = traffic([&] { api->DataWriteBuff8(shifted + 1, 16); });
    const auto oddLength = traffic([&] { api->DataWriteBuff8(store, 15); });
    std::vector<std::uint32_t> want;
    for (int i = 0; i < 16; ++i) want.push_back(0xA0u + i);
    EXPECT_EQ(aligned, want);
    EXPECT_EQ(unaligned, want);
    EXPECT_EQ(oddLength, std::vector<std::uint32_t>(want.begin(), want.end() - 1));
    // However the driver groups its bus accesses, a lane must see one cycle per byte: 16 + 16 + 15
    // = 47.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lanes[i].cycles.size(), 16u + 16u + 15u);

    alignas(4) unsigned short words[6] = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C};
    alignas(4) unsigned short wshift[8];
    // Starting at the second element puts the words two bytes off a four-byte boundary.
    std::memcpy(wshift + 1, words, sizeof words);
    const auto w1 = traffic([&] { api->DataWriteBuff16(words, 4); });
    const auto w2 = traffic([&] { api->DataWriteBuff16(wshift + 1, 4); });
    EXPECT_EQ(w1, (std::vector<std::uint32_t>{0x0102, 0x0304, 0x0506, 0x0708}));
    EXPECT_EQ(w2, w1);

    // Same idea for compares, collecting the expected values written to the compare port. The
    // compare results themselves are ignored here.
    auto latch = [&](auto fn) {
        board.Fpga().TraceOn(true);
        fn();
        std::vector<std::uint32_t> v;
        for (const auto& a : board.Fpga().Trace())
            if (a.offset == kComparePort && a.write) v.push_back(a.value);
        return v;
    };
    EXPECT_EQ(latch([&] { api->DataCompareBuff8(store, 16); }), want);
    EXPECT_EQ(latch([&] { api->DataCompareBuff8(shifted + 1, 16, 3, nullptr); }), want);
}

TEST(PinEngineNonNand, LatchPinsAndHostSetup)
{
    // One row per pin choice. An error of 0 means the setting is accepted; the four refused rows
    // each change one pin of the first row.
    struct Case {
        unsigned oe, we, ale, cle;
        int error;
        std::string text;
    };
    const Case cases[] = {
        {5, 6, 165, 164, 0, ""},
        {9, 10, 170, 171, 0, ""},
        {187, 186, 165, 164, 0, ""},
        {7, 6, 165, 164, 33, "unsupported setting for OE pin"},
        {5, 7, 165, 164, 33, "unsupported setting for WE pin"},
        {5, 6, 150, 164, 33, "unsupported setting for ALE pin"},
        {5, 6, 165, 200, 33, "unsupported setting for CLE pin"},
    };
    for (const Case& c : cases) {
        // The host is registered through a static call, but board and host live for one pass of
        // the loop. The registration is reset before each case, and once more after the loop.
        LM_Phapi::ResetForTest();
        sim::SimBoard board;
        sim::SimHost host;
        host.AttachBoard(&board);
        LM_Phapi::LMRegisterAPI(&host);
        NANDHardwareAPI d;
        d.Initialize(&host, false);
        host.ClearCalls();
        auto run = [&] {
            d.InitPins(PIN_CE, static_cast<PIN_NAME_E>(c.we), static_cast<PIN_NAME_E>(c.oe),
                       static_cast<PIN_NAME_E>(c.ale), static_cast<PIN_NAME_E>(c.cle));
        };
        if (c.error) {
            try {
                run();
                ADD_FAILURE() << c.text;
            } catch (const sim::HostError& e) {
                EXPECT_EQ(e.code, c.error);
                EXPECT_EQ(e.text, c.text);
            }
            continue;
        }
        run();
        // Latch pins are numbered from 160, so pin 165 gives mask 0x20 and pin 170 gives 0x400.
        EXPECT_EQ(d.m_dwALEMask, 1u << (c.ale - 160));
        EXPECT_EQ(d.m_dwCLEMask, 1u << (c.cle - 160));
        char ale[32], cle[32], we[32], oe[32];
        std::snprintf(ale, sizeof ale, "PinConfigSet(%u,1,0)", c.ale);
        std::snprintf(cle, sizeof cle, "PinConfigSet(%u,1,0)", c.cle);
        std::snprintf(we, sizeof we, "PinConfigSet(%u,4,1)", c.we);
        std::snprintf(oe, sizeof oe, "PinConfigSet(%u,4,1)", c.oe);
        // The whole list is compared, which also pins down the order of the host calls.
        EXPECT_EQ(host.Calls(), (std::vector<std::string>{"PinGroupSet(16)", ale, cle, "PinConfigSet(8,1,1)", we, oe}));
        // The pair 187/186 is set up through register 21 and the pin switch; the other accepted
        // pairs are recorded in m_dwPinFlags.
        if (c.oe == 187) {
            EXPECT_EQ(board.Reg(21), 0x900u);   // OE: bits 12-15 kept, 0x800; WE: bits 10-15 kept, 0x100
            EXPECT_EQ(d.m_dwPinMode, 0x0C000000u);
            EXPECT_EQ(board.Fpga().At(sim::fpga::kPinSwitch).value, 0x00400000u);
        } else {
            EXPECT_EQ(d.m_dwPinFlags, 0x3u);
        }
        // Outside NAND mode the adapter's latch pins follow the control bits.
        board.Fpga().SetAdapterLatchPins(c.cle, c.ale);
        d.SetCLE(true);
        EXPECT_TRUE(board.Fpga().Cle());
        d.SetCLE(false);
        EXPECT_FALSE(board.Fpga().Cle());
    }
    LM_Phapi::ResetForTest();
}

}  // namespace
