// Device command layer: command and address cycles on all four lanes, the
// ready wait, device and die resets, the die switch, the translation of a
// logical block into per-lane die-relative blocks, socket suspension and
// the failure reports to the host.
#include <cstring>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"

// ------------------------------------------------------------ pins and ports

void StdNand::CEHigh()
{
    m_nand_api_p->PinSet(static_cast<PIN_NAME_E>(m_CurrentCE), static_cast<PIN_LEVEL_E>(1));
}

void StdNand::CELow()
{
    m_nand_api_p->PinSet(static_cast<PIN_NAME_E>(m_CurrentCE), static_cast<PIN_LEVEL_E>(0));
}

void StdNand::CmdCycle(unsigned char cmd)
{
    m_nand_api_p->SetCLE(true);
    GangPort().Write(cmd);
    m_nand_api_p->SetCLE(false);
}

void StdNand::AddrCycle(unsigned char addr)
{
    m_nand_api_p->SetALE(true);
    GangPort().Write(addr);
    m_nand_api_p->SetALE(false);
}

void StdNand::AddrCyclesSend(const unsigned char (*bytes)[8], int first, int count)
{
    const bool irqOff = (m_pDevParms->dwPageFlags & 0x100u) != 0;
    for (int c = first; c < first + count; ++c) {
        unsigned short words[MAX_SOCKET_NUM];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) words[i] = bytes[i][c];
        // The four lane words and the ALE strobe must not be split by an
        // interrupt on parts that ask for it.
        if (irqOff) ose_irq_mask();
        m_nand_api_p->AddrWriteSet(words);
        if (irqOff) ose_irq_unmask();
    }
}

void StdNand::ComparePortSet(unsigned short value)
{
    hw::Reg16(m_dwPorts[PORT_COMPARE]).Write(value);
}

unsigned short StdNand::ComparePortGet()
{
    return hw::Reg16(m_dwPorts[PORT_COMPARE]);
}

void StdNand::CompareMaskSet(unsigned short mask)
{
    // An 8-bit part drives only data lines 0-7; the upper lines carry none
    // of its data (they float), so they are never compared, whatever mask a
    // caller, a scheme's page check or a mark array asks for.
    mask = static_cast<unsigned short>(mask | DataCompareMask());
    hw::Reg16(m_dwPorts[PORT_COMPARE_MASK]).Write(mask);
}

unsigned short StdNand::CompareMaskGet()
{
    return hw::Reg16(m_dwPorts[PORT_COMPARE_MASK]);
}

// ---------------------------------------------------------- address cycles

int StdNand::AddrCyclesOfStyle(std::uint32_t style)
{
    switch (style) {
    case 0: return 3;
    case 1:
    case 2:
    case 4: return 4;
    default: return 5;   // 3, 5, 6, 7
    }
}

int StdNand::BlkAddSet(unsigned char cmd, bool waitAfter, unsigned long block,
                       unsigned long* dieBlocks, unsigned long page, unsigned long busyLimit,
                       bool rowOnly)
{
    const int address = static_cast<int>(DeviceAddrCompute(block, page));
    const int limit = static_cast<int>(busyLimit);
    if (BusyWait(limit, DEV_OP_READ, address, true) == 1) return 1;

    const std::uint32_t reset = m_pDevParms->dwResetFlags;
    if (((reset & RESET_BEFORE_PROG) && cmd == CMD_PROGRAM) ||
        ((reset & RESET_BEFORE_READ) && (cmd == CMD_READ || cmd == CMD_READ_CONFIRM))) {
        CEHigh();
        CELow();
        CmdCycle(CMD_RESET);
        if (BusyWait(static_cast<int>(m_busy_timeout), DEV_OP_READ, 0, true) == 1) return 1;
    }

    if (m_AleStyle <= 7) {
        unsigned char bytes[MAX_SOCKET_NUM][8] = {};
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            const std::uint32_t row =
                static_cast<std::uint32_t>(dieBlocks[i] * m_PagesPerBlk + (page & 0xFFFFu));
            if (m_AleStyle <= 1) {
                bytes[i][0] = 0;   // column
                bytes[i][1] = static_cast<unsigned char>(row);
                bytes[i][2] = static_cast<unsigned char>(row >> 8);
                bytes[i][3] = static_cast<unsigned char>(row >> 16);
            } else {
                bytes[i][0] = 0;   // column low, high
                bytes[i][1] = 0;
                bytes[i][2] = static_cast<unsigned char>(row);
                bytes[i][3] = static_cast<unsigned char>(row >> 8);
                bytes[i][4] = static_cast<unsigned char>(row >> 16);
                bytes[i][5] = static_cast<unsigned char>(row >> 24);
            }
        }
        const int columnBytes = m_AleStyle <= 1 ? 1 : 2;
        const int first = rowOnly ? columnBytes : 0;
        const int count = AddrCyclesOfStyle(m_AleStyle) - first;

        CmdCycle(cmd);
        if (m_pDevParms->dwPageFlags & 0x10000u) {
            CEHigh();
            CELow();
        }
        AddrCyclesSend(bytes, first, count);
    }

    if (waitAfter) {
        if (BusyWait(limit, DEV_OP_READ, address, true) == 1) return 1;
        CmdCycle(cmd);
    }
    return 0;
}

int StdNand::BlkAddSet(unsigned char cmd, bool waitAfter, unsigned long block, unsigned long page,
                       unsigned long busyLimit, bool rowOnly)
{
    unsigned long phys[MAX_SOCKET_NUM] = {};
    unsigned long dieBlocks[MAX_SOCKET_NUM] = {};
    BlockNumTranslate(block, phys, dieBlocks, nullptr);
    return BlkAddSet(cmd, waitAfter, block, dieBlocks, page, busyLimit, rowOnly);
}

// ---------------------------------------------------------------- ready wait

int StdNand::BusyWait(int count, AlgorithmTypes::DEV_OP_E op, int address, bool report)
{
    ComparePortSet(m_ReadyBitMask);
    CompareMaskSet(static_cast<unsigned short>(~m_ReadyBitMask));
    CmdCycle(CMD_STATUS);
    if (count <= 0) return 0;

    const hw::Reg16 gang = GangPort();
    const bool reissue = (m_pDevParms->dwAlgoFlags & STATUS_REISSUE) != 0;
    unsigned short busy = 0;
    for (int n = 0; n < count; ++n) {
        busy = gang.Read();
        if (busy == 0) return 0;
        if (reissue) CmdCycle(CMD_STATUS);
        Spin(10);
    }
    // A lane that never became ready is a failure, whether or not the caller
    // wants it reported; never answer "ready" for it.
    if (!report) return BUSYWAIT_TIMEOUT;
    return MisCompare(op, static_cast<unsigned char>(busy & 0xFF),
                      static_cast<unsigned long>(static_cast<std::uint32_t>(address)), 0) == 0
               ? 1
               : 0;
}

// ------------------------------------------------------------------- resets

int StdNand::ResetDie()
{
    CEHigh();
    CELow();
    CmdCycle(CMD_RESET);
    if (BusyWait(static_cast<int>(m_busy_timeout), DEV_OP_READ, 0, true) != 0) return 1;
    unsigned long zero[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    const int r = BlkAddSet(CMD_READ, true, 0, zero, 0, m_read_timeout, false);
    CEHigh();
    return r != 0 ? 1 : 0;
}

int StdNand::ResetDevice()
{
    const unsigned long dies = DieCount();
    int result = 0;
    for (unsigned long d = 0; d < dies && result == 0; ++d) {
        SwitchToDie(d, nullptr);
        result |= ResetDie();
    }
    SwitchToDie(0, nullptr);
    CEHigh();
    return result;
}

// --------------------------------------------------------------------- dies

int StdNand::SwitchToDie(unsigned long die, unsigned long* dieIndex)
{
    if (DieCount() < 2) return 1;
    CEHigh();
    unsigned long mask = 0xFF;
    if (dieIndex) {
        mask = 0;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            if (dieIndex[i] == die) mask |= 1u << i;
    }
    if (!SetDutsState(mask)) return 0;
    m_CurrentCE = m_die_info_p[die].dwPinCE;
    CELow();
    m_pDevParms->wDeviceID = static_cast<std::uint16_t>(m_die_info_p[die].dwDieDevID);
    return 1;
}

bool StdNand::CheckDieExist(unsigned long die, unsigned long* dieIndex)
{
    if (DieCount() < 2 || !dieIndex) return true;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (dieIndex[i] == die) return true;
    return false;
}

int StdNand::BlockNumTranslate(unsigned long block, unsigned long* phys, unsigned long* dieBlocks,
                               unsigned long* dieIndex)
{
    const bool inRange = m_bb_mgr_p && (block < m_bb_mgr_p->NumBlocksProgGet() ||
                                        block < m_bb_mgr_p->NumBlocksReadGet());
    unsigned long t[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        t[i] = (phys && !inRange) ? phys[i] : block;
        dieBlocks[i] = t[i];
        if (phys) phys[i] = t[i];
        if (dieIndex) dieIndex[i] = 0;
    }
    if (phys && inRange) m_bb_mgr_p->BlockNumTranslate(block, t);

    const unsigned long dies = DieCount();
    const bool subtract = (m_pDevParms->dwAlgoFlags & SUBTRACT_STARTBLK) != 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (phys) phys[i] = t[i];
        for (unsigned long j = 0; j < dies && m_die_info_p; ++j) {
            const NandDieInfo& die = m_die_info_p[j];
            if (die.dwStartBlk <= t[i] && t[i] <= die.dwEndBlk) {
                if (dieIndex) dieIndex[i] = j;
                dieBlocks[i] = t[i] - (subtract ? die.dwStartBlk : 0);
                break;
            }
        }
    }
    return 1;
}

// ------------------------------------------------------------- socket lanes

int StdNand::GetSocketEnumFromWord(unsigned short socket)
{
    return socket <= 4 ? socket : 0;
}

namespace {

int SocketOfLane(int lane)
{
    return StdNand::GetSocketEnumFromWord(
        static_cast<unsigned short>(BadBlockMgr::SocketNumChange(static_cast<unsigned long>(lane) + 1)));
}

}  // namespace

bool StdNand::SetDutsState(unsigned long laneMask)
{
    if (m_pDevParms->dwResetFlags & SUSPEND_RESET) GangPort().Write(0xFF);
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet() & 0xFF;
    int count = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (active & (1u << i)) ++count;

    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const unsigned bit = 1u << i;
        const int s = SocketOfLane(i);
        if (!(laneMask & bit) && (active & bit)) {
            Host()->SocketStateSet(4, s);
            m_SuspendedDutMask |= bit;
            --count;
            if (m_bNandModeAdapter) {
                CEHigh();
                CELow();
            }
        } else if ((laneMask & bit) && !(active & bit) && (m_SuspendedDutMask & bit)) {
            Host()->SocketStateSet(1, s);
            m_SuspendedDutMask &= ~bit;
            ++count;
            if (m_bNandModeAdapter) CELow();
        }
    }
    return count > 0;
}

void StdNand::DisableAllDutsExcept(int lane, bool* changed)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int s = SocketOfLane(i);
        const int state = Host()->SocketStateGet(s);
        changed[i] = false;
        if (i != lane && state == 1) {
            Host()->SocketStateSet(4, s);
            changed[i] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int lane, bool* changed)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int s = SocketOfLane(i);
        (void)Host()->SocketStateGet(s);
        if (i != lane && changed[i]) Host()->SocketStateSet(1, s);
    }
}

// ---------------------------------------------------------- failure reports

void StdNand::AppendSockets(char* line, std::size_t size, unsigned mask)
{
    static const char* const kNames[4] = {"4, ", "3, ", "2, ", "1, "};
    for (int lane = 3; lane >= 0; --lane)
        if (mask & (1u << lane)) std::strncat(line, kNames[lane], size - std::strlen(line) - 1);
}

int StdNand::MisCompare(AlgorithmTypes::DEV_OP_E op, unsigned char laneMask,
                        unsigned long address, unsigned short value)
{
    if (laneMask == 0) return m_SuspendedDutMask != 0 ? 1 : 0;
    theLM_Phapi.SocketFailStatusSet(op, laneMask, address);
    const int answer = Host()->DutFailReport(static_cast<int>(op), laneMask, address, value);
    if (m_SuspendedDutMask != 0) return 1;
    return answer & 0xFF;
}
