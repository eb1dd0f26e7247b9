// The driver finds the FPGA kind, posts what it found and sets its
// capabilities; its life cycle only restores what it set up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DriverFixture.h"
#include "LM_Phapi.h"
#include "OseSim.h"

using boardtest::DriverTest;

namespace {

struct KindCase {
    std::uint16_t version;
    std::uint8_t revision;
    int error;                       // 0: accepted
    std::vector<std::string> log;    // job-log lines after the version line
    // These three are checked only when error is 0, so the rejected rows just carry false. speedUp
    // also decides whether the console must mention FPGARegisterTest.
    bool speedUp, dutCE, qs;
};

// DriverTest is already a fixture, so the parameter comes in through WithParamInterface instead of
// TestWithParam, which would bring in a second fixture base.
class FpgaKinds : public DriverTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FpgaKinds, LogLinesErrorsAndCapabilities)
{
    const KindCase& c = GetParam();
    // Make() is not used here because it expects Initialize to return 0, which the rejected kinds
    // do not do. TearDown still deletes the driver after a failed Initialize.
    board.Fpga().SetVersion(c.version, c.revision);
    api = NANDHardwareAPI::CreateObj();
    char first[64];
    std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
    if (c.error) {
        const sim::HostError e = ExpectError([&] { api->Initialize(&host, true); });
        EXPECT_EQ(e.code, c.error);
        // The 553 text is fixed, while the 32 text names the revision and must reach the console
        // as well as the host.
        if (c.error == 553) {
            EXPECT_EQ(e.text, "wrong FPGA version");
        }
        if (c.error == 32) {
            char t[48];
            std::snprintf(t, sizeof t, "obsolete FPGA revision 0x%X", c.revision);
            EXPECT_EQ(e.text, t);
            EXPECT_TRUE(testsupport::ConsoleHas(t));
        }
    } else {
        EXPECT_EQ(api->Initialize(&host, true), 0);
        EXPECT_EQ(api->SpeedUpInstalled(), c.speedUp);
        EXPECT_EQ(api->IsDUTSpecificCESupported(), c.dutCE);
        EXPECT_EQ(api->IsQSSupported(), c.qs);
        EXPECT_EQ(api->m_wFPGAVersion, c.version);
        EXPECT_EQ(testsupport::ConsoleHas("FPGARegisterTest"), c.speedUp);
    }
    // The whole job log is compared, for accepted and rejected kinds alike, so an extra or missing
    // line fails. For 0x1234 the version line must stand alone.
    std::vector<std::string> want{first};
    want.insert(want.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(host.JobLog(), want);
}

// The rows pair up around the revision limits: 0xF110 is refused at 2 and accepted at 3, 0xF112 is
// refused at 1 and accepted at 2.
INSTANTIATE_TEST_SUITE_P(
    Table, FpgaKinds,
    ::testing::Values(
        KindCase{0x0007, 0, 553, {"I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n"},
                 false, false, false},
        KindCase{0x0008, 0, 0, {"Using standard FPGA (0x8)\n"}, false, false, false},
        KindCase{0x1234, 0, 0, {}, false, false, false},
        KindCase{0xF019, 0, 0, {"Using Nandx16 TSOP FPGA (0xF019)\n"}, false, false, false},
        KindCase{0xF110, 2, 32, {"Using Nand accelerated FPGA (0xF110; revision 2)\n"}, false, false, false},
        KindCase{0xF110, 3, 0, {"Using Nand accelerated FPGA (0xF110; revision 3)\n"}, true, false, false},
        KindCase{0xF111, 5, 0, {"Using Nand accelerated FPGA (0xF111; revision 5)\n"}, true, true, false},
        KindCase{0xF112, 1, 32, {"Using Nand-QS FPGA (0xF112; revision 1)\n"}, false, false, false},
        KindCase{0xF112, 2, 0, {"Using Nand-QS FPGA (0xF112; revision 2)\n"}, true, false, true}),
    [](const ::testing::TestParamInfo<KindCase>& i) {
        char name[32];
        // GoogleTest needs unique names of letters and digits, so version and revision both go in:
        // 0xF110 with revision 3 gives FpgaF110Rev3.
        std::snprintf(name, sizeof name, "Fpga%04XRev%d", i.param.version, i.param.revision);
        return std::string(name);
    });

TEST_F(DriverTest, QuickstrideBuffersMoveToThePageRam)
{
    Make(0xF112, 2);
    EXPECT_EQ(api->m_FPGA_BRAM_p.Addr(), sim::fpga::kWindowBase + 0x18000);
    EXPECT_EQ(api->m_FPGA_BRAM3_p.Addr(), sim::fpga::kWindowBase + 0x1A400);
    // On a 0xF112 the revision given to SetVersion ends up in m_ucQSRevision, and m_ucFPGARevision
    // reads 0.
    EXPECT_EQ(api->m_ucFPGARevision, 0);
    EXPECT_EQ(api->m_ucQSRevision, 2);
}

TEST_F(DriverTest, NullHostTouchesNoRegister)
{
    api = NANDHardwareAPI::CreateObj();
    // Sampled after CreateObj, so only accesses made by Initialize and, further down, by DeleteObj
    // can change the count.
    const auto before = board.Bus().accessCount;
    EXPECT_EQ(api->Initialize(nullptr, true), 1);
    EXPECT_EQ(board.Bus().accessCount, before);
    api->DeleteObj();   // nothing was set up, so nothing is restored
    // TearDown deletes whatever api points to, so it must be cleared after a delete by hand or the
    // object would be deleted twice.
    api = nullptr;
    EXPECT_EQ(board.Bus().accessCount, before);
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(DriverTest, ConstructionDefaults)
{
    // Built directly and never initialised, so these are the values the constructor alone leaves.
    // The port and buffer pointers must still test as unset.
    NANDHardwareAPI d;
    EXPECT_EQ(d.m_wFPGAVersion, 12);
    EXPECT_EQ(d.m_ucDataWidth, 8);
    EXPECT_FALSE(d.SpeedUpInstalled());
    EXPECT_FALSE(d.m_pGangPort);
    EXPECT_FALSE(d.m_FPGA_BRAM_p);
}

TEST_F(DriverTest, PoolBlockComesBackOnDelete)
{
    // The count is compared with its value before the object existed, so buffers held elsewhere do
    // not matter.
    const int before = LM_Phapi::AlignedBufCount();
    api = NANDHardwareAPI::CreateObj();
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), before + 1);
    api->DeleteObj();
    api = nullptr;
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), before);
}

TEST_F(DriverTest, WaitStatesAreSetBeforeTheVersionIsRead)
{
    // The service object is not set up yet: Initialize must do that, and put
    // the chip select's wait states in place, before its first FPGA read.
    LM_Phapi::m_initialized = false;
    // Replaces only bits 4 to 7 with 9 and keeps the rest of the register. The last check expects
    // that 9 back from StartupWaitStates.
    board.Mc().orr[3] = (board.Mc().orr[3] & ~0xF0u) | (9u << 4);
    bool phapiReady = false;
    std::size_t mcWrites = 0;
    // The hook runs inside the driver's read of register 12 and samples both states at that
    // moment, which tests the order and not just the end result. It answers the register's own
    // value, so the driver carries on as usual.
    board.Fpga().Numbered(12).onRead = [&](sim::FpgaReg& r) {
        phapiReady = LM_Phapi::m_initialized;
        mcWrites = board.Mc().writes.size();
        return r.value;
    };
    Make();
    EXPECT_TRUE(phapiReady);
    EXPECT_GE(mcWrites, 1u);
    EXPECT_EQ(theLM_Phapi.StartupWaitStates(), 9);
}

TEST_F(DriverTest, DeleteRestoresDefaults)
{
    MakeNand();
    EXPECT_EQ(board.Reg(26) & 0x110u, 0x110u);
    // Drops the calls made during set-up, so the list compared below holds only what the deletion
    // caused.
    host.ClearCalls();
    api->DeleteObj();
    api = nullptr;
    EXPECT_EQ(board.Reg(26) & 0x110u, 0u);
    EXPECT_EQ(host.Calls(), std::vector<std::string>{"BusTimingSet(0)"});
}

TEST_F(DriverTest, AFailingRestoreDoesNotEscapeTheDestructor)
{
    Make(0xF110, 3);
    // A state machine stuck busy makes the reset in RestoreHWDefaults fail.
    board.Fpga().At(sim::fpga::kSmCtrl).stuckHigh = 0x1;
    // Destructors are noexcept by default, so an exception leaving one would end the whole test
    // program. The register is made to stick only after Make(), because Initialize has to succeed
    // first.
    EXPECT_NO_THROW({
        api->DeleteObj();
        api = nullptr;
    });
}

}  // namespace
