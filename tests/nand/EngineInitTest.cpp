// Construction and the per-job set-up from the host's settings.
#include "EngineFixture.h"

namespace enginetest {
namespace {

using InitTest = EngineTest;

TEST_F(InitTest, ThisPartDerivesItsDefaults)
{
    StdNand& e = CreateDefault();
    EXPECT_EQ(e.AlgoTypeGet(), 5u);
    EXPECT_EQ(e.m_BadBlkmarkOffset, 0u);
    EXPECT_EQ(e.m_DefBBMarkCompMask, 0xFF00);
    EXPECT_EQ(e.m_PageBytes, 4320u);
    Initialize();
    EXPECT_EQ(e.m_BBMarkCompMask, 0xFF00);
    EXPECT_EQ(e.m_uSdelayBusyPoll, 0u);
    EXPECT_EQ(e.m_ReadyBitMask, 0x40);
    EXPECT_EQ(e.m_VerifyStep, 1);
    EXPECT_EQ(e.m_BlkBadMax, 40u);
    EXPECT_EQ(e.m_BBHandlingType, 1u);
    ASSERT_NE(e.m_die_info_p, nullptr);
    EXPECT_EQ(e.m_die_info_p[0].dwDieDevID, 0xDCu);
    EXPECT_EQ(e.m_die_info_p[0].dwPinCE, 8u);
    EXPECT_EQ(e.m_die_info_p[0].dwStartBlk, 0u);
    EXPECT_EQ(e.m_die_info_p[0].dwEndBlk, 2047u);
    EXPECT_TRUE(e.m_bInitialized);
    EXPECT_TRUE(e.m_bCheckBBMarkInData);
    EXPECT_TRUE(LogHas("Bad blocking scheme = Skip Bad Blocks"));
    EXPECT_TRUE(LogHas("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n"));
}

TEST_F(InitTest, SePinMustBeA9OnK412Only)
{
    nand.dwPinSE = 0xA8;
    sim::HostError err = ExpectError([&] { CreateCustom(); });
    EXPECT_EQ(err.code, 552);
    EXPECT_EQ(err.text, "m_pinSE must be A9 on adapter K412");
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);

    parms.dwAdapter = 500;   // not checked on another adapter
    CreateCustom();
    EXPECT_EQ(engine->m_pinSE, static_cast<PIN_NAME_E>(0xA8));
}

TEST_F(InitTest, ObsoleteFormOnlyOnNandModeAdapters)
{
    StdNandParams old = {2048, 2048, 64, 40, 4096, 224, 6, 30, 500};
    engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &TC58NVG2S0FTA00_DevSectors, &old, false);
    EXPECT_EQ(engine->m_pinCE, static_cast<PIN_NAME_E>(8));
    EXPECT_EQ(engine->m_pinWE, static_cast<PIN_NAME_E>(166));
    EXPECT_EQ(engine->m_pinSE, static_cast<PIN_NAME_E>(169));
    EXPECT_EQ(engine->m_BBTypeSettingName, nullptr);
    Destroy();

    parms.dwAdapter = 500;
    sim::HostError err = ExpectError([&] {
        StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &TC58NVG2S0FTA00_DevSectors, &old, false);
    });
    EXPECT_EQ(err.code, 552);
    EXPECT_EQ(err.text, "Obsolete ctor used; please use Parameterset with Pins");
}

TEST_F(InitTest, SixtyFourBitFormKeepsTheCallersTypeAndValues)
{
    engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, static_cast<DEVSECTORGROUPS*>(nullptr), &nand,
                                nullptr, nullptr, static_cast<DEVPARMS_64*>(nullptr), AlgorithmTypes::ALGO_TYPE_8,
                                0x100000000ull, 2, 3, 4, 0x500000000ull, true);
    EXPECT_EQ(engine->AlgoTypeGet(), 8u);
    EXPECT_EQ(engine->GetDevSectors(), nullptr);
    EXPECT_EQ(engine->m_DieStartAddr, 0x100000000ull);
    EXPECT_EQ(engine->m_DieEndAddr, 3u);
    EXPECT_EQ(engine->m_DevMaxImgSize, 0x500000000ull);
    EXPECT_TRUE(engine->m_bUse8BitBadBlockMarking);
    Destroy();
    // The 32-bit forms keep the low halves: die values 1..5 in argument order.
    engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &TC58NVG2S0FTA00_DevSectors, &nand, 11, 12, 13,
                                14, 15, false);
    EXPECT_EQ(engine->m_DieStartAddr, 11u);
    EXPECT_EQ(engine->m_DieImgStartAddr, 12u);
    EXPECT_EQ(engine->m_DieEndAddr, 13u);
    EXPECT_EQ(engine->m_DieImgEndAddr, 14u);
    EXPECT_EQ(engine->m_DevMaxImgSize, 15u);
}

TEST_F(InitTest, StateMachineParameterRecord)
{
    parms.dwResetFlags = 1u << 8;
    nand.ucWaitStates = 3;
    CreateCustom();
    Initialize();
    StdNand::NAND_API_PARMS p;
    engine->InitAPIParams(&p);
    EXPECT_EQ(p.dwPageSize, 4320u);
    EXPECT_EQ(p.dwNumAddrBytes, 5u);
    EXPECT_EQ(p.dwDataWidth, 8u);
    EXPECT_EQ(p.dwWaitStates, 3u);
    EXPECT_TRUE(p.bTwoByteReadCmd);
    EXPECT_EQ(p.uSdelayBusyPoll, 50u);
    engine->m_AleStyle = 8;
    sim::HostError err = ExpectError([&] { engine->InitAPIParams(&p); });
    EXPECT_EQ(err.code, 552);
    EXPECT_EQ(err.text, "m_AleStyle invalid");
}

struct VerifyLevelCase {
    long setting;   // -1: absent
    int step;       // 0: refused
};

class VerifyLevelTest : public EngineTest, public ::testing::WithParamInterface<VerifyLevelCase> {};

TEST_P(VerifyLevelTest, GivesTheDivisorOrRefuses)
{
    const VerifyLevelCase c = GetParam();
    CreateDefault();
    if (c.setting >= 0) host.SetSetting("Verify Level", static_cast<unsigned long>(c.setting));
    if (c.step == 0) {
        sim::HostError err = ExpectError([&] { Initialize(); });
        EXPECT_EQ(err.code, 553);
        EXPECT_EQ(err.text, "Unexpected setting for Verify Level");
        return;
    }
    Initialize();
    EXPECT_EQ(engine->m_VerifyStep, c.step);
    if (c.setting >= 0) {
        EXPECT_TRUE(LogHas("Verify Level=" + std::to_string(c.setting)));
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, VerifyLevelTest,
                         ::testing::Values(VerifyLevelCase{-1, 1}, VerifyLevelCase{10, 10}, VerifyLevelCase{25, 4},
                                           VerifyLevelCase{50, 2}, VerifyLevelCase{100, 1}, VerifyLevelCase{33, 0},
                                           VerifyLevelCase{0, 0}),
                         [](const ::testing::TestParamInfo<VerifyLevelCase>& i) {
                             const VerifyLevelCase& c = i.param;
                             const std::string level = c.setting < 0 ? "Absent" : "Level" + std::to_string(c.setting);
                             return level + (c.step == 0 ? "Refused" : "Divisor" + std::to_string(c.step));
                         });

TEST_F(InitTest, VerifyAfterProgrammingTakesZeroOrOne)
{
    CreateDefault();
    host.SetSetting("Verify After Programming", 1);
    Initialize();
    EXPECT_TRUE(engine->m_bVerifyAfterProg);
    EXPECT_TRUE(LogHas("Verify After Programming=1"));
    host.ClearSetting("Verify After Programming");
    Initialize();
    EXPECT_TRUE(engine->m_bVerifyAfterProg) << "an absent setting keeps the value";
    host.SetSetting("Verify After Programming", 2);
    sim::HostError err = ExpectError([&] { Initialize(); });
    EXPECT_EQ(err.code, 553);
    EXPECT_EQ(err.text, "Unexpected setting for Verify After Programming");
}

TEST_F(InitTest, BadBlockMaximumBelowTheDeviceOnly)
{
    CreateDefault();
    host.SetSetting("BB: max allowed", 2048);
    Initialize();
    EXPECT_EQ(engine->m_BlkBadMax, 40u);
    host.SetSetting("BB: max allowed", 2047);
    Initialize();
    EXPECT_EQ(engine->m_BlkBadMax, 2047u);
}

TEST_F(InitTest, MarkMaskHasNoEffectOnAnEightBitBus)
{
    CreateDefault();
    host.SetSetting("BB: mark mask", 0x00FF);
    host.SetSetting("BB: mark position", 224);   // not below the spare words: ignored
    Initialize();
    EXPECT_EQ(engine->m_BBMarkCompMask, 0xFF00);
    EXPECT_EQ(engine->m_BadBlkmarkOffset, 0u);
    host.SetSetting("BB: mark position", 223);
    Initialize();
    EXPECT_EQ(engine->m_BadBlkmarkOffset, 223u);
}

TEST_F(InitTest, DeviceRecordFlagsGiveDelayAndReadyBit)
{
    parms.dwResetFlags = 3u << 8;
    parms.dwPageFlags = LARGE_PAGE | READY_BIT_GIVEN | (5u << 20);
    CreateCustom();
    Initialize();
    EXPECT_EQ(engine->m_uSdelayBusyPoll, 350u);
    EXPECT_EQ(engine->m_ReadyBitMask, 0x20);
}

TEST_F(InitTest, HardwareEccOnlyForOne)
{
    CreateDefault();
    host.SetSetting("Hardware ECC", 2);
    Initialize();
    EXPECT_EQ(engine->QueryExpOnChipECCState(0), 0);
    host.SetSetting("Hardware ECC", 1);
    Initialize();
    EXPECT_EQ(engine->QueryExpOnChipECCState(0), 0x0F);
    EXPECT_EQ(engine->QueryExpOnChipECCState(2047), 0x0F);
    EXPECT_TRUE(LogHas("Disable QS as On-Chip ECC enabled.\n"));
    EXPECT_TRUE(bDisable_QS);
}

TEST_F(InitTest, ExtraIdsCountAndValues)
{
    CreateDefault();
    host.SetSetting("extra ID: check extra IDs", 11);
    Initialize();
    EXPECT_EQ(engine->m_NumExtraIDs, 0u);
    EXPECT_EQ(LogCount("check #"), 0);

    host.SetSetting("extra ID: check extra IDs", 2);
    host.SetSetting("extra ID: 1th ID value", 0x1290);
    Initialize();
    EXPECT_EQ(engine->m_NumExtraIDs, 2u);
    EXPECT_EQ(engine->m_ExtraID[0], 0x1290);
    EXPECT_EQ(engine->m_ExtraID[1], 0xFFFF);
    EXPECT_TRUE(LogHas("check #2 extra IDs: _0x1290_0xFFFF"));
}

TEST_F(InitTest, Fill00OnlyInAProgramJob)
{
    CreateDefault();
    host.SetJobType(2);
    host.SetSetting("Fill00 to Initial BB", 0);
    Initialize();
    EXPECT_FALSE(engine->m_bFill00InitialBB);
    host.SetSetting("Fill00 to Initial BB", 1);
    sim::HostError err = ExpectError([&] { Initialize(); });
    EXPECT_EQ(err.code, 553);
    EXPECT_EQ(err.text, "\"Fill00 to Initial BB\" can only be used in Program Job");
    host.SetJobType(1);
    Initialize();
    EXPECT_TRUE(engine->m_bFill00InitialBB);
}

TEST_F(InitTest, ErrorBitsBoundIsFourteen)
{
    CreateDefault();
    host.SetSetting("Error bits allowed in one page", 14);
    Initialize();
    EXPECT_EQ(engine->m_ErrBitsPerPageSetting, 14u);
    EXPECT_TRUE(LogHas("Error bits allowed in one page=14"));
    host.SetSetting("Error bits allowed in one page", 15);
    sim::HostError err = ExpectError([&] { Initialize(); });
    EXPECT_EQ(err.code, 553);
    EXPECT_EQ(err.text, "Error bits allowed in one page exceeds maximum of 14");
}

TEST_F(InitTest, MarkStyleMustBeKnown)
{
    CreateDefault();
    host.SetSetting("Bad block handling type", kTestSchemeId);
    host.SetSetting("bad block detection", 1);
    SchemeConfig().style = 3;
    sim::HostError err = ExpectError([&] { Initialize(); });
    EXPECT_EQ(err.code, 553);
    EXPECT_EQ(err.text, "Error: Unknown BB MARK STYLE");
    EXPECT_TRUE(LogHas("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n"));
    EXPECT_TRUE(LogHas("Please NOT put on programmed chips and blank chips together!\n"));

    SchemeConfig().style = 2;
    Initialize();
    EXPECT_EQ(engine->m_BBMarkStyle, 2u);
    EXPECT_TRUE(LogHas("BBM Use BBMARK_TABLE BB mark style\n"));
}

TEST_F(InitTest, SkipLastFreeSpaceAloneTurnsQuickstrideOff)
{
    CreateDefault();
    Initialize();
    EXPECT_FALSE(bDisable_QS);
    EXPECT_TRUE(LogHas("Quickstride can be disabled via speical feature [Disable Quickstride]\n"));
    host.SetSetting("Skip Last Free Space", 1);
    Initialize();
    EXPECT_TRUE(bDisable_QS);
    EXPECT_TRUE(LogHas("Disable QS as Skip Free Pages enabled.\n"));
    host.ClearSetting("Skip Last Free Space");
    Initialize();
    EXPECT_TRUE(bDisable_QS) << "once off, Quickstride stays off";
}

TEST_F(InitTest, IsSupportedAnswers)
{
    CreateDefault();
    void* out = reinterpret_cast<void*>(1);
    sim::HostError err = ExpectError([&] { engine->IsSupported(AlgorithmTypes::ALG_SUPPORT_QS, &out); });
    EXPECT_EQ(err.code, 552);
    EXPECT_FALSE(err.hasText);
    out = reinterpret_cast<void*>(1);
    EXPECT_TRUE(engine->IsSupported(AlgorithmTypes::ALG_SUPPORT_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(engine->IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(1), nullptr));
    Initialize();
    EXPECT_FALSE(engine->IsSupported(AlgorithmTypes::ALG_SUPPORT_QS, nullptr)) << "standard FPGA";
}

// A later job that asks for another scheme gets that scheme, not the one
// the first job built.
TEST_F(InitTest, AnotherSchemeIdRebuildsTheScheme)
{
    CreateDefault();
    host.SetSetting("Bad block handling type", kTestSchemeId);
    SchemeConfig().markOffset = 7;
    Initialize();
    const int blocks = LM_Phapi::AlignedBufCount();
    BadBlockMgr* first = engine->m_bb_mgr_p;
    EXPECT_NE(dynamic_cast<TestScheme*>(first), nullptr);
    EXPECT_EQ(engine->m_BadBlkmarkOffset, 7u);

    host.SetSetting("Bad block handling type", 0);
    Initialize();
    EXPECT_EQ(dynamic_cast<TestScheme*>(engine->m_bb_mgr_p), nullptr);
    EXPECT_TRUE(LogHas("Bad blocking scheme = None"));
    EXPECT_EQ(engine->m_BBHandlingType, 0u);
    EXPECT_EQ(engine->m_BadBlkmarkOffset, 0u) << "the old scheme's mark position is gone";
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), blocks) << "the old scheme's pool block went back";
    // The new scheme works on this job: its maps come from this power-up.
    Dev(1).MarkFactoryBad(3, 0);
    engine->PowerUp();
    EXPECT_TRUE(LogHas("Skt3 bad blocks= < 1> 3,"));
    unsigned long phys[4] = {};
    unsigned long dieBlocks[4] = {};
    engine->BlockNumTranslate(3, phys, dieBlocks, nullptr);
    EXPECT_EQ(phys[1], 3u) << "one-to-one: no skip";
    engine->PowerDown();

    const int before = LogCount("Bad blocking scheme = ");
    Initialize();   // same ID: the scheme stays
    EXPECT_EQ(LogCount("Bad blocking scheme = "), before);
}

}  // namespace
}  // namespace enginetest
