// The page state machine of the speed-up FPGAs: set-up from the device's
// bus parameters, reset, address and page-buffer loading, transfer starts
// and the polling of their results.
#include <cstdio>

#include "ExcErrorMsg.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "ose.h"

static const char* const kSrc = "nand\\NANDAPI_SM";

namespace {
// SM_COUNT_REG.
constexpr std::uint32_t SM_CFG_TWO_BYTE_READ = 0x10;
constexpr std::uint32_t SM_CFG_INTERLEAVED_VERIFY = 0x20;
constexpr std::uint32_t SM_CFG_BUS8 = 0x300;
constexpr std::uint32_t SM_CFG_BUS16 = 0x400;

constexpr unsigned long PROG_POLLS = 1000001;
constexpr unsigned long VERIFY_POLLS = 100001;
// The reset pulse lasts one tick of the controller's timer; a counter that
// does not move must not hang the job, so the wait has a read budget too
// (far above one tick at any timer rate the board uses).
constexpr unsigned long TICK_WAIT_READS = 100000;
constexpr unsigned SM_ADDR_WORDS = 5;
constexpr unsigned SM_SLOT_WORDS = 8;
}  // namespace

bool NANDHardwareAPI::HasBusyWaitReg() const
{
    return m_bSpeedUp && (m_wFPGAVersion == 0xF110 || m_wFPGAVersion == 0xF111) && m_ucFPGARevision >= 6;
}

void NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* p)
{
    m_dwDataMask = 0;
    std::uint32_t config = p->dwNumAddrBytes & 7;
    if (p->bTwoByteReadCmd) config |= SM_CFG_TWO_BYTE_READ;
    m_ucDataWidth = static_cast<std::uint8_t>(p->dwDataWidth);
    const bool bigBuffers = m_ucFPGARevision >= 4;
    if (p->dwDataWidth == 8) {
        m_dwDataMask = 0xFF;
        config |= SM_CFG_BUS8;
        m_dwBRAMHalfOffset = bigBuffers ? 0x4000 : 0x1000;
        m_dwPageRAMSize = 0x2400;
    } else if (p->dwDataWidth == 16) {
        m_dwDataMask = 0xFFFF;
        config |= SM_CFG_BUS16;
        m_dwBRAMHalfOffset = bigBuffers ? 0x1000 : 0x800;
        m_dwPageRAMSize = 0x1200;
    } else {
        ExcErrorMsg(32, __LINE__, kSrc, "unsupported data width");
    }
    config |= (p->dwWaitStates << 12) & 0x7000;

    m_SM_COUNT_REG = config;
    m_FPGA_BRAM_p[0] = 0;   // another bus cycle between the store and its read-back
    const std::uint32_t countBack = m_SM_COUNT_REG;
    if (countBack != config) ExcErrorMsg(32, __LINE__, kSrc, "SM_COUNT_REG verify fail");

    const std::uint32_t length = p->dwPageSize & 0xFFFF;
    m_SM_START_ADDR_REG = length;
    m_FPGA_BRAM_p[0] = 0;
    const std::uint32_t startBack = m_SM_START_ADDR_REG;
    if (startBack != length) ExcErrorMsg(32, __LINE__, kSrc, "m_SM_START_ADDR_REG verify fail");

    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              static_cast<int>(startBack & 0xFFFF), static_cast<int>(countBack & 7),
              static_cast<int>((countBack >> 4) & 1), static_cast<int>((countBack >> 12) & 7));

    if (HasBusyWaitReg()) {
        m_SM_BUSYWAIT_REG = p->uSdelayBusyPoll * 48;
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(m_SM_BUSYWAIT_REG.Read()));
    } else if (p->uSdelayBusyPoll != 0) {
        dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                  static_cast<int>(p->uSdelayBusyPoll));
    }
}

void NANDHardwareAPI::SetFPGADefaults()
{
    m_SM_COUNT_REG = 0;
    m_SM_START_ADDR_REG = 0;
    m_pSwitchMask1Reg = 0;
    m_pSwitchMask2Reg = 0;
    m_pSwitchMask3Reg = 0;
    m_SM_START_ADDR_REG = 0;
    m_pPinSwitchReg = 0;
    SM_Clear();
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    const bool clean = m_SM_COUNT_REG.Read() == 0 && m_SM_START_ADDR_REG.Read() == 0 &&
                       m_pSwitchMask1Reg.Read() == 0 && m_pSwitchMask3Reg.Read() == 0 &&
                       m_pSwitchMask2Reg.Read() == 0 && m_pPinSwitchReg.Read() == 0 &&
                       m_SM_START_ADDR_REG.Read() == 0;
    if (!clean) ExcErrorMsg(32, __LINE__, kSrc, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::SM_Clear()
{
    m_pSMCtrlReg.SetBits(SM_RESET);
    // Hold the reset for one timer tick: any reading other than the start
    // value means the counter moved on (also across its wrap to 0).
    const hw::Reg16 tick(TICK_COUNTER_ADDR);
    const std::uint16_t start = tick;
    unsigned long reads = 0;
    while (tick.Read() == start) {
        if (++reads >= TICK_WAIT_READS) {
            dbgprintf("Clear: timer tick not seen after %lu reads\n", reads);
            break;
        }
    }
    m_pSMCtrlReg = 0;
    m_SM_START_ADDR_REG = 0;
    if (m_pSMCtrlReg.Read() & SM_BUSY) ExcErrorMsg(32, __LINE__, kSrc, "Clear: SM busy fail");
    if (m_pSMCtrlReg.Read() != 0) ExcErrorMsg(32, __LINE__, kSrc, "Clear: SM reset failed");
    if (m_SM_COMP_Q_REG.Read() != 0) ExcErrorMsg(32, __LINE__, kSrc, "Clear: Compare result reset failed");
    if (m_pBitErrReg.Read() != 0) ExcErrorMsg(32, __LINE__, kSrc, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetNandAddr(unsigned long* words, bool second)
{
    const hw::Reg32 slot(m_pSMAddrRAM.Addr() + (second ? SM_SLOT_WORDS * 4u : 0u));
    for (unsigned i = 0; i < SM_ADDR_WORDS; ++i) slot[i] = static_cast<std::uint32_t>(words[i]);
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on)
{
    if (on)
        m_SM_COUNT_REG.SetBits(SM_CFG_INTERLEAVED_VERIFY);
    else
        m_SM_COUNT_REG.ClearBits(SM_CFG_INTERLEAVED_VERIFY);
}

void NANDHardwareAPI::SM_SetSwitchMask(int mux, int inputSel)
{
    m_pSwitchMask1Reg = m_dwDataMask;
    m_pSwitchMask2Reg = m_dwPinMode;
    m_pSwitchMask3Reg = m_dwPinFlags;
    QS_DataInputSel(inputSel);
    QS_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask()
{
    m_pSwitchMask1Reg = 0;
    m_pSwitchMask2Reg = 0;
    m_pSwitchMask3Reg = 0;
    QS_DataInputSel(0);
    QS_SetBRAM_Mux(0);
}

hw::Reg32 NANDHardwareAPI::SM_Buffer1() const
{
    // Below accelerated revision 4 the second half lies inside buffer 0's RAM.
    if (m_ucQSRevision > 0 || m_ucFPGARevision >= 4) return m_FPGA_BRAM3_p;
    return hw::Reg32(m_FPGA_BRAM_p.Addr() + 0x1000);
}

unsigned long NANDHardwareAPI::SM_BRAMHalfBytes() const
{
    if (m_ucQSRevision > 0) return QS_PAGE_RAM_SIZE / 2;
    return m_ucFPGARevision >= 4 ? 0x2000 : 0x1000;
}

bool NANDHardwareAPI::SM_PageFits(unsigned long nBytes) const { return nBytes <= SM_BRAMHalfBytes(); }

void NANDHardwareAPI::SM_CheckFits(unsigned long nBytes)
{
    // Below accelerated revision 4 both halves share one 0x2000-byte RAM in
    // front of the address RAM: a longer page would overwrite the other
    // half and the address slots.
    if (!SM_PageFits(nBytes)) ExcErrorMsg(552, __LINE__, kSrc, "page does not fit the FPGA page buffer");
}

void NANDHardwareAPI::CopyData2BRAM(unsigned char* buf, bool second, unsigned long nBytes)
{
    SM_CheckFits(nBytes);
    const hw::Reg32 dst = second ? SM_Buffer1() : m_FPGA_BRAM_p;
    const unsigned long whole = nBytes / 4;
    // Words in memory order (most significant byte first on the board's bus).
    for (unsigned long i = 0; i < whole; ++i) {
        const unsigned char* b = buf + 4 * i;
        dst[i] = (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
                 (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
    }
    // A partial last word takes only the caller's bytes; the rest lies
    // beyond the transfer length and is padded with the erased value.
    if (const unsigned long rest = nBytes % 4) {
        std::uint32_t w = 0;
        for (unsigned long k = 0; k < 4; ++k) w = (w << 8) | (k < rest ? buf[4 * whole + k] : 0xFFu);
        dst[whole] = w;
    }
}

void NANDHardwareAPI::SM_StartTransfer(unsigned long nBytes, bool second, std::uint32_t startBit)
{
    SM_CheckFits(nBytes * (m_ucDataWidth / 8));
    std::uint32_t v = nBytes & 0xFFFF;
    if (second) v |= SM_USE_BUFFER1 | (m_dwBRAMHalfOffset << 16);
    m_SM_START_ADDR_REG = v;
    if (m_ucQSRevision > 0) m_pQSOffsetReg = second ? m_dwPageRAMSize : 0;
    m_pSMCtrlReg.SetBits(startBit);
}

void NANDHardwareAPI::SM_DataWriteBuff8(unsigned long nBytes, bool second)
{
    SM_StartTransfer(nBytes, second, SM_START_WRITE);
}

int NANDHardwareAPI::SM_DataCompareBuff8(unsigned long nBytes, bool second, bool firstForm)
{
    SM_StartTransfer(nBytes, second, firstForm ? SM_START_COMPARE1 : SM_START_COMPARE2);
    return 0;
}

// Polls until the transfer ended on every lane; 0 when it did, else the
// time-out result (0xFF, or the stuck lanes in both nibbles) with its line.
unsigned NANDHardwareAPI::SM_WaitDone(unsigned long polls, const char* who)
{
    std::uint32_t s = 0;
    for (unsigned long i = 0; i < polls; ++i) {
        s = m_pSMCtrlReg;
        if ((s & 0xFF) == 0) return 0;
    }
    if (s & SM_BUSY) {
        dbgprintf("%s: SM timeout\n", who);
        return 0xFF;
    }
    if (s & SM_LANE_TIMEOUT) {
        const unsigned m = (s >> 4) & 0xF;
        dbgprintf("%s: DUT timeout, mask 0x%X\n", who, m);
        return m * 0x11;
    }
    dbgprintf("%s: unexpected failure \n", who);
    return 0xFF;
}

void NANDHardwareAPI::SM_PulseReset()
{
    m_pSMCtrlReg.SetBits(SM_RESET);
    m_pSMCtrlReg.ClearBits(SM_RESET);
}

unsigned char NANDHardwareAPI::SM_ProgData_GetResult()
{
    const unsigned timeout = SM_WaitDone(PROG_POLLS, "ProgData_GetResult");
    if (timeout == 0) {
        // With interleaved verify the state machine compared the page after
        // programming it, and the separate verify step is skipped: its
        // failing lanes are this program's result.
        if (m_SM_COUNT_REG.Read() & SM_CFG_INTERLEAVED_VERIFY) {
            const std::uint32_t q = m_SM_COMP_Q_REG;
            if (q > 0xFF) {
                dbgprintf("ProgData_GetResult: SM_COMP_Q_REG return 0x%X\n", static_cast<unsigned>(q));
                ExcErrorMsg(32, __LINE__, kSrc, "ProgData_GetResult: invalid SM_COMP_Q_REG");
            }
            return static_cast<unsigned char>(q);
        }
        return 0;
    }
    SM_PulseReset();
    return static_cast<unsigned char>(timeout);
}

unsigned char NANDHardwareAPI::SM_VerData_GetResult()
{
    std::uint32_t result = SM_WaitDone(VERIFY_POLLS, "VerData_GetResult");
    if (result == 0) {
        result = m_SM_COMP_Q_REG;
    } else {
        result |= m_SM_COMP_Q_REG;
        SM_PulseReset();
        result |= m_SM_COMP_Q_REG;
    }
    if (result > 0xFF) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", static_cast<unsigned>(result));
        ExcErrorMsg(32, __LINE__, kSrc, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return static_cast<unsigned char>(result);
}
