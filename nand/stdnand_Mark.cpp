// Writes into bad blocks: the scheme's new bad-block marks, the zero fill,
// the special marks of the Mirowen skip scheme, and the single-lane page
// program they all use.
#include <cstring>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"

static const char* const kSrc = "nand\\stdnand_Mark";

namespace {

// Spare-area bytes 5, 21, 37 and 53 of a 2048-byte main area carry the mark.
constexpr std::uint32_t kMarkMainBytes = 2048;
constexpr std::uint32_t kMarkBytes[4] = {2053, 2069, 2085, 2101};

}  // namespace

int StdNand::PageProgramDut(int lane, unsigned long block, unsigned long* dieBlocks, int page,
                            unsigned char* data, unsigned long words)
{
    bool changed[MAX_SOCKET_NUM] = {};
    CEHigh();
    DisableAllDutsExcept(lane, changed);
    CEHigh();
    CELow();
    int result = 0;
    const unsigned long p = static_cast<unsigned long>(page);
    if (BlkAddSet(CMD_PROGRAM, false, block, dieBlocks, p, m_pDevParms->dwProgPolls, false) != 0) {
        result = 2;
    } else if (Host()->SystemEventCheck() != 0) {
        result = 1;
    } else {
        PageProgramGang(data, words);
        CmdCycle(CMD_PROGRAM_CONFIRM);
        Spin(10);
        // Bad blocks need not take the page; the wait only keeps the next
        // command off a busy device. A page that never finished is still
        // not a success.
        if (BusyWait(static_cast<int>(m_pDevParms->dwProgPolls), DEV_OP_PROGRAM,
                     static_cast<int>(DeviceAddrCompute(block, p)), false) != 0)
            result = 2;
    }
    EnableDutsExcept(lane, changed);
    CEHigh();
    CELow();
    return result;
}

void StdNand::WriteNewBadBlocks()
{
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice() != 0) ExcErrorMsg(553, __LINE__, kSrc, "Unknown error calling ResetDie");
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    const unsigned long dies = DieCount();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(active & (1u << i)) || !m_pBlocksToMark[i]) continue;
        for (int k = 0; k < m_pNumBlocksToMark[i]; ++k) {
            const unsigned long b = m_pBlocksToMark[i][k];
            if (b >= m_DevBlocks) continue;
            if (m_InitialBadBlockInfo_p && (m_InitialBadBlockInfo_p[b] & (1u << i))) continue;
            dbgprintf("DUT%d-%lu, ", i, b);
            unsigned long dieBlocks[MAX_SOCKET_NUM];
            unsigned long dieIndex[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, dieBlocks, dieIndex);
            for (unsigned long d = 0; d < dies; ++d) {
                if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
                for (int p = 0; p < m_NumMarkPages; ++p) {
                    bool changed[MAX_SOCKET_NUM] = {};
                    CEHigh();
                    DisableAllDutsExcept(i, changed);
                    CELow();
                    const unsigned long page = static_cast<unsigned long>(p);
                    if (BlkAddSet(CMD_PROGRAM, false, b, dieBlocks, page, m_pDevParms->dwProgPolls, false) == 0) {
                        // The gang write of the program path: 8-bit bursts with
                        // interrupts masked where the part asks for it, 16-bit
                        // words composed by value.
                        PageProgramGang(m_pMarkPageBuf, m_PageWords);
                        CmdCycle(CMD_PROGRAM_CONFIRM);
                        Spin(10);
                        BusyWait(static_cast<int>(m_pDevParms->dwProgPolls), DEV_OP_PROGRAM,
                                 static_cast<int>(DeviceAddrCompute(b, page)), true);
                    }
                    CEHigh();
                    EnableDutsExcept(i, changed);
                    CELow();
                }
            }
        }
    }
    dbgprintf("\n");
    if (ResetDevice() != 0) ExcErrorMsg(553, __LINE__, kSrc, "Unknown error calling ResetDie");
}

void StdNand::FillBadBlock()
{
    std::uint8_t* zeros = static_cast<std::uint8_t*>(Host()->MemAlloc(m_PageBytes));
    if (!zeros) ExcErrorMsg(553, __LINE__, kSrc, "No enough memory allocated\n");
    std::memset(zeros, 0, m_PageBytes);
    const bool eraseFirst = m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1;
    const unsigned long dies = DieCount();
    for (unsigned long d = 0; d < dies; ++d) {
        SwitchToDie(d, nullptr);
        // The erase goes to the selected die on every lane, as on a
        // multi-die part after the switch.
        CELow();
        const NandDieInfo& info = m_die_info_p[d];
        for (unsigned long b = info.dwStartBlk; b <= info.dwEndBlk && b < m_DevBlocks; ++b) {
            if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
            unsigned long dieBlocks[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            if (eraseFirst) {
                BlkAddSet(CMD_ERASE, false, b, dieBlocks, 0, m_read_timeout, true);
                CmdCycle(CMD_ERASE_CONFIRM);
                Spin(100);
                // An erase takes far longer than a program: wait for it with
                // the erase poll count before the zero pages go in.
                if (BusyWait(static_cast<int>(m_pDevParms->dwErasePolls), DEV_OP_ERASE,
                             static_cast<int>(DeviceAddrCompute(b, 0)), false) != 0)
                    dbgprintf("StdNand::FillBadBlock(): erase of blk %lu did not finish\n", b);
            }
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                if (!IsBlockBad(static_cast<unsigned long>(i), b)) continue;
                for (int page = 0; page < 2; ++page) {
                    PageProgramDut(i, b, dieBlocks, page, zeros, m_PageWords);
                    CEHigh();
                    CELow();
                }
            }
        }
    }
    Host()->MemFree(zeros);
}

void StdNand::MarkBadBlock()
{
    if (m_MainWords != kMarkMainBytes)
        ExcErrorMsg(552, __LINE__, kSrc, "MarkBadBlock() can only run with large page device!");
    std::uint8_t* mark = static_cast<std::uint8_t*>(Host()->MemAlloc(m_PageBytes));
    if (!mark) ExcErrorMsg(553, __LINE__, kSrc, "No enough memory allocated\n");
    std::memset(mark, 0xFF, m_PageBytes);
    for (std::uint32_t at : kMarkBytes)
        if (at < m_PageBytes) mark[at] = 0x00;
    const unsigned long dies = DieCount();
    for (unsigned long d = 0; d < dies; ++d) {
        SwitchToDie(d, nullptr);
        const NandDieInfo& info = m_die_info_p[d];
        for (unsigned long b = info.dwStartBlk; b <= info.dwEndBlk && b < m_DevBlocks; ++b) {
            if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
            unsigned long dieBlocks[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                if (!IsBlockBad(static_cast<unsigned long>(i), b)) continue;
                for (std::uint32_t p = 0; p < m_PagesPerBlk; ++p)
                    PageProgramDut(i, b, dieBlocks, static_cast<int>(p), mark, m_PageWords);
                CELow();
            }
        }
    }
    Host()->MemFree(mark);
    ResetDevice();
    CELow();
}
