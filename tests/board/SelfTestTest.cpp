// The register and block-RAM self-tests on every speed-up FPGA kind, and
// each injected fault reported with its code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DriverFixture.h"
#include "OseSim.h"

using boardtest::DriverTest;
using sim::FpgaRamId;
using namespace sim::fpga;

namespace {

struct Kind {
    std::uint16_t version;
    std::uint8_t revision;
};

class SelfTestKinds : public DriverTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(SelfTestKinds, PassRestoresRegistersAndZeroesRam)
{
    const Kind k = GetParam();
    // Distinct non-zero values for the compare port, registers 0 to 3, register 7 and register 9,
    // in that order. A register left with a test pattern, or restored from another's saved value,
    // would show.
    const std::uint16_t before[7] = {0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0077};
    board.Fpga().At(kComparePort).value = before[0];
    for (int i = 0; i < 4; ++i) board.SetReg(i, before[1 + i]);
    board.SetReg(7, before[5]);
    board.SetReg(9, before[6]);
    // Word 0 of all RAM blocks is made non-zero first. A block found all zero later must have been
    // cleared by the self-test, and one the test skips still holds the marker.
    for (int id = 0; id < static_cast<int>(FpgaRamId::Count); ++id)
        board.Fpga().Ram(static_cast<FpgaRamId>(id)).Write(0, 0xDEADBEEF, 4);

    // The self-tests run inside this call, so everything above has to be seeded before it.
    Make(k.version, k.revision);

    EXPECT_TRUE(testsupport::ConsoleHas("FPGARegisterTest"));
    EXPECT_TRUE(testsupport::ConsoleHas("FPGATest_BRAM"));
    EXPECT_EQ(board.Fpga().At(kComparePort).value, before[0]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(board.Reg(i), before[1 + i]);
    EXPECT_EQ(board.Reg(7), before[5]);
    EXPECT_EQ(board.Reg(9), before[6]);
    auto& f = board.Fpga();
    // Version 0xF112 has its page memory in the Quickstride page RAM; the other kinds tested here
    // use page buffer 0.
    const bool qs = k.version == 0xF112;
    EXPECT_TRUE(f.Ram(FpgaRamId::SmAddr).AllZero());
    EXPECT_EQ(f.Ram(qs ? FpgaRamId::QsPageRam : FpgaRamId::PageBuf0).AllZero(), true);
    // Page buffer 1 is tested (and zeroed) from revision 4 only.
    if (!qs) {
        EXPECT_EQ(f.Ram(FpgaRamId::PageBuf1).AllZero(), k.revision >= 4);
    }
}

// Gives a name such as FpgaF110Rev3. Both parameterised suites that depend on the FPGA kind build
// their test names with it.
std::string KindName(std::uint16_t version, std::uint8_t revision)
{
    char name[32];
    std::snprintf(name, sizeof name, "Fpga%04XRev%d", version, revision);
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SelfTestKinds,
                         ::testing::Values(Kind{0xF110, 3}, Kind{0xF110, 4}, Kind{0xF111, 6}, Kind{0xF112, 2}),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                             return KindName(i.param.version, i.param.revision);
                         });

TEST_F(DriverTest, RegisterTestPatternsMoveOnByAThousand)
{
    std::vector<std::uint16_t> first;
    bool armed = true;
    // Records the first write to the compare port in each run and then disarms itself. It must
    // also store the value, or the register test would not read its pattern back.
    board.Fpga().At(kComparePort).onWrite = [&](sim::FpgaReg& r, std::uint32_t v) {
        if (armed) first.push_back(static_cast<std::uint16_t>(v));
        armed = false;
        r.Store(v);
    };
    Make(0xF110, 3);
    api->DeleteObj();
    // Rearmed after the old object is gone, so a write made while deleting it could not be
    // mistaken for the first pattern.
    armed = true;
    api = nullptr;
    Make(0xF110, 3);
    ASSERT_EQ(first.size(), 2u);
    // The difference is taken in 16 bits so that it survives a wrap: from 65000 the pattern moves
    // on to 464, and 464 - 65000 is 1000 modulo 65536.
    EXPECT_EQ(static_cast<std::uint16_t>(first[1] - first[0]), 1000);
}

// One faulty register: the bits in stuckHigh read as 1 whatever is written.
struct RegFault {
    std::uintptr_t offset;
    std::uint32_t stuckHigh;
    int code;   // 0: passes
};

class RegisterFaults : public DriverTest, public ::testing::WithParamInterface<RegFault> {};

TEST_P(RegisterFaults, CodeNamesTheRegister)
{
    const RegFault c = GetParam();
    board.Fpga().At(c.offset).stuckHigh = c.stuckHigh;
    board.Fpga().SetVersion(0xF110, 3);
    // Object creation and initialisation are separate steps here, so that the error raised by
    // Initialize can be caught and inspected.
    api = NANDHardwareAPI::CreateObj();
    if (!c.code) {
        // Register 9 is compared in its low byte only; the RAM test then runs.
        EXPECT_EQ(api->Initialize(&host, true), 0);
        EXPECT_TRUE(testsupport::ConsoleHas("FPGATest_BRAM"));
        return;
    }
    // Set just before the test so that its return can be checked even when the fault is in another
    // register and the test ends early.
    board.SetReg(2, 0x2222);
    const sim::HostError e = ExpectError([&] { api->Initialize(&host, true); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "FPGARegisterTest failed - code " + std::to_string(c.code) + "\n");
    EXPECT_EQ(board.Reg(2), 0x2222u);   // restored before the error
    EXPECT_FALSE(testsupport::ConsoleHas("FPGATest_BRAM"));
}

INSTANTIATE_TEST_SUITE_P(Table, RegisterFaults,
                         ::testing::Values(RegFault{kComparePort, 0x0100, 1}, RegFault{RegOffset(0), 0x8000, 2},
                                           RegFault{RegOffset(3), 0x0001, 5}, RegFault{RegOffset(7), 0x0010, 6},
                                           RegFault{RegOffset(9), 0x0004, 7}, RegFault{RegOffset(9), 0x1200, 0}),
                         [](const ::testing::TestParamInfo<RegFault>& i) {
                             // Registers are four bytes apart, so the distance from the block
                             // start divided by 4 is the register number. A full name reads
                             // Reg9Stuck0004Code7.
                             const std::string reg = i.param.offset == kComparePort
                                                         ? std::string("Latch")
                                                         : "Reg" + std::to_string((i.param.offset - kRegBlock) / 4);
                             char bits[16];
                             std::snprintf(bits, sizeof bits, "%04X", static_cast<unsigned>(i.param.stuckHigh));
                             return reg + "Stuck" + bits + (i.param.code ? "Code" + std::to_string(i.param.code)
                                                                         : std::string("Passes"));
                         });

// One faulty cell. The word field counts 32-bit words, so 4607 is the last word of the 0x4800-byte
// Quickstride page RAM.
struct RamFault {
    std::uint16_t version;
    std::uint8_t revision;
    FpgaRamId ram;
    std::size_t word;
    std::uint32_t stuckHigh, stuckLow;
    int code;
};

class RamFaults : public DriverTest, public ::testing::WithParamInterface<RamFault> {};

TEST_P(RamFaults, CodeNamesTheRamAndPhase)
{
    const RamFault c = GetParam();
    board.Fpga().SetVersion(c.version, c.revision);
    board.Fpga().Ram(c.ram).InjectFault(c.word, c.stuckHigh, c.stuckLow);
    api = NANDHardwareAPI::CreateObj();
    const sim::HostError e = ExpectError([&] { api->Initialize(&host, true); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "Reset to solve: BRAM failed - code " + std::to_string(c.code));
    // The failure path must also give back the memory taken for the reference buffer.
    EXPECT_EQ(host.AllocationsOutstanding(), 0u);
    auto& f = board.Fpga();
    // The fault is removed before looking for zeros, since a stuck-high bit would make the RAM
    // look uncleared even after a proper clear.
    f.Ram(c.ram).ClearFaults();
    if (c.stuckHigh) f.Ram(c.ram).SetWord(c.word, 0);   // the stuck cell itself cannot read 0
    EXPECT_TRUE(f.Ram(FpgaRamId::SmAddr).AllZero());
    EXPECT_TRUE(f.Ram(c.version == 0xF112 ? FpgaRamId::QsPageRam : FpgaRamId::PageBuf0).AllZero());
}

std::string RamFaultName(const ::testing::TestParamInfo<RamFault>& i)
{
    // Indexed by the numeric value of FpgaRamId, so the order has to follow that enumeration.
    static const char* const kRam[] = {"PageBuf0", "SmAddr", "PageBuf1", "QsPageRam"};
    return KindName(i.param.version, i.param.revision) + kRam[static_cast<int>(i.param.ram)] + "Word" +
           std::to_string(i.param.word) + (i.param.stuckHigh ? "High" : "Low") + "Code" +
           std::to_string(i.param.code);
}

// A stuck-low bit in word 0 survives the arithmetic phase (it always writes
// 0 there) and shows in the copy phase.
INSTANTIATE_TEST_SUITE_P(
    Table, RamFaults,
    ::testing::Values(RamFault{0xF110, 3, FpgaRamId::PageBuf0, 5, 0x4, 0, 1},
                      RamFault{0xF110, 4, FpgaRamId::PageBuf1, 2047, 0x80000000u, 0, 2},
                      RamFault{0xF112, 2, FpgaRamId::QsPageRam, 4607, 0x1, 0, 2},
                      RamFault{0xF110, 3, FpgaRamId::PageBuf0, 0, 0, 0x10000000u, 50},
                      RamFault{0xF110, 3, FpgaRamId::SmAddr, 3, 0x200, 0, 51},
                      RamFault{0xF110, 4, FpgaRamId::PageBuf1, 0, 0, 0x10000000u, 52},
                      RamFault{0xF112, 2, FpgaRamId::QsPageRam, 0, 0, 0x10000000u, 3}),
    RamFaultName);

TEST_F(DriverTest, SmAddressRamFaultHiddenBehindAPageBufferFault)
{
    board.Fpga().SetVersion(0xF110, 3);
    // Alone, the page buffer fault gives code 50 and an address RAM fault gives 51. With both
    // present, the page buffer is reported and the second fault does not appear.
    board.Fpga().Ram(FpgaRamId::PageBuf0).InjectFault(0, 0, 0x10000000u);
    board.Fpga().Ram(FpgaRamId::SmAddr).InjectFault(1, 0x1, 0);
    api = NANDHardwareAPI::CreateObj();
    EXPECT_EQ(ExpectError([&] { api->Initialize(&host, true); }).text, "Reset to solve: BRAM failed - code 50");
}

TEST_F(DriverTest, NoMemoryForTheReferenceBuffer)
{
    // Running out of memory is reported with 553 and its own text, distinct from the 32 used for a
    // RAM that fails its test.
    host.FailAllocFrom(1);
    board.Fpga().SetVersion(0xF110, 3);
    api = NANDHardwareAPI::CreateObj();
    const sim::HostError e = ExpectError([&] { api->Initialize(&host, true); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "No enough memory allocated");
}

}  // namespace
