// Power-up with the bad-block scan and the scheme's detection protocol,
// power-down with the rescan and its comparison, the identification checks
// and the state machine's parameter record.
#include <cstring>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"

static const char* const kSrc = "nand\\stdnand_Power";

namespace {

constexpr unsigned kPinAdapter12 = 12;
constexpr unsigned kPinAdapter179 = 179;
constexpr std::uint32_t kAdapterNo179 = 733;

}  // namespace

void StdNand::InitAPIParams(NAND_API_PARMS* p)
{
    std::memset(p, 0, sizeof *p);
    if (m_AleStyle > 7) ExcErrorMsg(552, __LINE__, kSrc, "m_AleStyle invalid");
    p->dwPageSize = m_PageWords;
    p->dwNumAddrBytes = m_AleStyle == 0 ? 3 : (m_AleStyle == 1 || m_AleStyle == 2 || m_AleStyle == 4) ? 4 : 5;
    p->dwDataWidth = m_pDevParms->ucDataWidth;
    p->dwWaitStates = m_WaitStates;
    p->bTwoByteReadCmd = (m_pDevParms->dwPageFlags & (LARGE_PAGE | IRQ_OFF_BURST)) != 0;
    p->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

void StdNand::DriverSetUp()
{
    if (m_nand_api_p->SpeedUpInstalled()) {
        NAND_API_PARMS parms;
        InitAPIParams(&parms);
        m_nand_api_p->SetFPGADefaults();
        m_nand_api_p->SM_InitNandParameters(&parms);
    }
    m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
}

// ------------------------------------------------------------------ power-up

int StdNand::PowerUp()
{
    dbgprintf("StdNand::PowerUp\n");
    SetUpPrePowerUp();
    FlashProgAPI* host = Host();
    const DEVPARMS* d = m_pDevParms;
    if (d->dwAlgoFlags & SUPPLY_ORDER_REVERSED) {
        host->Supply3Set(d->wSupply3, 0);
        host->Supply1Set(d->wSupply1, 0);
    } else {
        host->Supply1Set(d->wSupply1, 0);
        host->Supply3Set(d->wSupply3, 0);
    }
    host->Supply2Set(d->wSupply2, 1);
    SetUpPostPowerUp();
    m_QSStreamPos = ~static_cast<std::uint64_t>(0);
    return 0;
}

void StdNand::SetUpPrePowerUp()
{
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_SuspendedDutMask = 0;
    m_FirstCallFlags = 0xFF;
    m_ChipECCState = 0xF0;
    for (auto& b : m_ErrBitsLeftInBlk) b = 0xFFFFFFFFu;
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    DriverSetUp();

    FlashProgAPI* host = Host();
    if (host->PinExists(static_cast<unsigned>(m_pinSE)))
        host->PinLevelSet(static_cast<unsigned>(m_pinSE), 0, 0, 0);
    host->PinLevelSet(kPinAdapter12, 0, 0, 0);
    if (m_pDevParms->dwAdapter != kAdapterNo179) host->PinLevelSet(kPinAdapter179, 0, 0, 0);
    CEHigh();
}

void StdNand::SetUpPostPowerUp()
{
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    Spin(10000);
    FlashProgAPI* host = Host();
    SwitchToDie(0, nullptr);
    host->PinLevelSet(kPinAdapter12, 1, 0, 0);
    if (m_pDevParms->dwAdapter != kAdapterNo179) host->PinLevelSet(kPinAdapter179, 0, 0, 0);
    CEHigh();
    host->DriversEnable(1);
    delay(10);

    if (ResetDevice() != 0) ExcErrorMsg(553, __LINE__, kSrc, "Unknown error calling ResetDie");
    if (!m_bNoSafetyIDCheck) IDCheckLoop(256);
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0)
        ExcErrorMsg(553, __LINE__, kSrc, "Unknown error calling BadBlockMemUpdate");

    m_MarkBadMode = m_bb_mgr_p->GetBlocksToMarkBad(m_pNumBlocksToMark, m_pBlocksToMark,
                                                   m_pMarkPageBuf, &m_NumMarkPages);
    if (m_MarkBadMode != 2) {
        if (m_InitialBadBlockInfo_p) ExcErrorMsg(553, __LINE__, kSrc, "Memory Leak Detected");
        m_InitialBadBlockInfo_p = static_cast<std::uint8_t*>(host->MemAlloc(m_DevBlocks));
        if (!m_InitialBadBlockInfo_p)
            ExcErrorMsg(553, __LINE__, kSrc, "No enough memory m_InitialBadBlockInfo_p");
        std::memcpy(m_InitialBadBlockInfo_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }

    m_bb_mgr_p->NewDevicesNotify();
    for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
        const std::uint8_t mask = m_PrimaryBadBlockInfo_p[b];
        if (mask && m_bb_mgr_p->ReportBadBlock(mask, b) != 0)
            ExcErrorMsg(553, __LINE__, kSrc, "Unknown error calling ReportBadBlock");
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        ExcErrorMsg(553, __LINE__, kSrc, "unexpected number or position of bad blocks see eventlog");
    if (ResetDevice() != 0) ExcErrorMsg(553, __LINE__, kSrc, "Unknown error calling ResetDie");
    PreProgVeriBlocksFlagRestore();
}

// ---------------------------------------------------------- identification

void StdNand::ReadIDStart()
{
    if (m_pDevParms->dwAlgoFlags & STATUS_REISSUE) {
        CmdCycle(CMD_READ_ID);
        AddrCycle(0x00);
        ComparePortSet(m_pDevParms->wMakerID);
    }
    CmdCycle(CMD_READ_ID);
    AddrCycle(0x00);
}

unsigned short StdNand::ReadIDCompare()
{
    const hw::Reg16 gang = GangPort();
    ComparePortSet(m_pDevParms->wMakerID);
    unsigned short m = gang.Read();
    if (m == 0) {
        ComparePortSet(m_pDevParms->wDeviceID);
        m = gang.Read();
    }
    return m;
}

int StdNand::IDCheckLoop(int count)
{
    LogPost("StdNand::IDCheckLoop: count = %d", count);
    SwitchToDie(0, nullptr);
    CompareMaskSet(DataCompareMask());
    const DEVPARMS* d = m_pDevParms;
    int ok = 1;
    const unsigned long dies = DieCount();
    for (unsigned long die = 0; die < dies && ok; ++die) {
        SwitchToDie(die, nullptr);
        for (int k = 0; k < count && ok; ++k) {
            CELow();
            ReadIDStart();
            // Alternate the bus so a floating or stuck line cannot pass.
            m_nand_api_p->SetDataPins((k & 1) ? 0x0000 : 0xFFFF, true);
            const unsigned short m = ReadIDCompare();
            if (m != 0) {
                if (MisCompare(DEV_OP_IDCHECK, static_cast<unsigned char>(m & 0xFF), 0,
                               ComparePortGet()) == 0)
                    ok = 0;
                char line[128] = "StdNand::IDCheckLoop(): failed on socket(s): ";
                AppendSockets(line, sizeof line, m);
                Host()->EvtLogPost(line);
            }
            if ((d->dwResetFlags & ID_RESET_DIE) && ResetDie() != 0) ok = 0;
            if (ok) CEHigh();
        }
    }
    CEHigh();
    if (ResetDevice() != 0) ok = 0;
    return ok;
}

int StdNand::IDCheck()
{
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0, nullptr);
    const hw::Reg16 gang = GangPort();
    const DEVPARMS* d = m_pDevParms;
    int ok = 1;
    const unsigned long dies = DieCount();
    for (unsigned long die = 0; die < dies && ok; ++die) {
        SwitchToDie(die, nullptr);
        CELow();
        ReadIDStart();
        ComparePortSet(d->wMakerID);
        CompareMaskSet(DataCompareMask());
        unsigned short m = gang.Read();
        if (m != 0 && MisCompare(DEV_OP_IDCHECK, static_cast<unsigned char>(m & 0xFF), 0, d->wMakerID) == 0)
            ok = 0;
        if (ok) {
            ComparePortSet(d->wDeviceID);
            m = gang.Read();
            // No socket left: the devices still get their reset below.
            if (m != 0 && MisCompare(DEV_OP_IDCHECK, static_cast<unsigned char>(m & 0xFF), 0, d->wDeviceID) == 0)
                ok = 0;
        }
        for (std::uint32_t j = 0; ok && j < m_NumExtraIDs; ++j) {
            ComparePortSet(m_ExtraID[j]);
            m = gang.Read();
            if (m != 0 && MisCompare(DEV_OP_IDCHECK, static_cast<unsigned char>(m & 0xFF), 0xED00 + j,
                                     m_ExtraID[j]) == 0)
                ok = 0;
        }
    }
    if (ResetDevice() != 0) ok = 0;
    return ok;
}

// ---------------------------------------------------------------- power-down

int StdNand::PowerDown()
{
    dbgprintf("StdNand::PowerDown()\n");
    FlashProgAPI* host = Host();
    SwitchToDie(0, nullptr);
    ResetDevice();
    unsigned mismatch = 0;
    if (m_bCheckBBMarkInData && host->SystemEventCheck() == 0) {
        if (BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
            if (m_MarkBadMode == 1 || (m_MarkBadMode != 2 && m_bReadDone))
                AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
            m_bReadDone = false;
            const unsigned active = theLM_Phapi.ActiveDUTMaskGet() & 0xFF;
            for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
                const unsigned was = m_PrimaryBadBlockInfo_p[b];
                const unsigned now = m_SecondaryBadBlockInfo_p[b];
                const unsigned diff = (was ^ now) & active;
                if (diff) {
                    LogPost("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                            static_cast<int>(b), was, now);
                    mismatch |= diff;
                }
            }
        }
    }
    if (mismatch) MisCompare(DEV_OP_READ, static_cast<unsigned char>(mismatch), 0, 0);

    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    HostFree(m_InitialBadBlockInfo_p);
    if (m_pMarkPageBuf) std::memset(m_pMarkPageBuf, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_pNumBlocksToMark, m_pBlocksToMark);

    CEHigh();
    host->PinLevelSet(kPinAdapter12, 0, 0, 0);
    Spin(1000);
    host->DriversEnable(0);
    host->Supply1Set(0, 0);
    host->Supply2Set(0, 0);
    host->Supply3Set(0, 1);
    if (m_nand_api_p->SpeedUpInstalled()) m_nand_api_p->QS_Reset();
    return 0;
}
