// Program on the state-machine path: pages are double-buffered through the
// two page-RAM halves and address slots, so the next page is loaded while
// the state machine programs the previous one. Pages with per-socket data
// are written by the CPU in between.
#include "ose.h"
#include "stdnand.h"

int StdNand::Program_SM(ImagePageInfo& window)
{
    const unsigned long first = window.first_block;
    const unsigned long stop = first + window.num_blocks;
    const unsigned long limit = m_bb_mgr_p->NumBlocksProgGet();
    const unsigned long end = stop < limit ? stop : limit;
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", static_cast<int>(first), static_cast<int>(end) - 1);
    if (end <= first) return 0;

    NANDHardwareAPI& api = *m_nand_api_p;
    if (ResetDevice() != 0) return 6;
    CELow();
    if (Host()->SystemEventCheck() != 0) return 1;
    // The dummy read that settles the pin engine before the state machine
    // takes over; the device answers it with its status, as after a reset
    // it has no page to put out.
    CmdCycle(CMD_STATUS);
    (void)api.m_pGangPort.Read();
    api.SM_Clear();
    api.SM_SetInterleavedVerify(m_bVerifyAfterProg);
    CompareMaskSet(m_DefBBMarkCompMask);
    m_bProgInFlight = false;

    int result = 0;
    const unsigned long dies = DieCount();
    for (unsigned long k = first; k < end && result == 0; ++k) {
        if (Host()->SystemEventCheck() != 0) {
            result = 1;
            break;
        }
        if (!Host()->BlockSelectGet(1, k)) continue;
        unsigned long phys[MAX_SOCKET_NUM];
        unsigned long dieBlocks[MAX_SOCKET_NUM];
        unsigned long dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(k, phys, dieBlocks, dieIndex);
        api.SM_ResetSwitchMask();
        for (unsigned long d = 0; d < dies && result == 0; ++d) {
            if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
            if (ProgramBlock_SM(window, k, dieBlocks) != 0) result = 6;
        }
    }
    api.SM_ResetSwitchMask();
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = 6;
    return result;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks)
{
    NANDHardwareAPI& api = *m_nand_api_p;
    CheckBlockFreePages(window, block);
    const unsigned long wordBytes = m_DataWidth / 8;
    const unsigned long polls = m_pDevParms->dwProgPolls;
    // The state machine verifies its own pages when asked to; pages the CPU
    // writes are read back here instead.
    if (m_bVerifyAfterProg) VerifyBudgetsLoad(block, true);
    api.SM_SetSwitchMask(2, 1);
    bool half = false;

    int result = 0;
    for (unsigned long p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        BadBlockMgr::DATA_MODE_E mode;
        unsigned char* data[MAX_SOCKET_NUM];
        unsigned long words = 0;
        unsigned char lanes = 0;
        if (!ProgPageGet(window, block, p, mode, data, words, lanes)) continue;
        if (!ProgPageLanesSet(lanes, &result)) continue;
        const bool partial = lanes != 0xFF;

        unsigned long addr[5] = {};
        GenerateDevAddr(dieBlocks, p, addr);
        api.SM_SetNandAddr(addr, half);
        if (mode == BadBlockMgr::DATA_MODE_SHARED) api.CopyData2BRAM(data[0], half, words * wordBytes);

        // The previous page's program; this page's address and data are loaded.
        result = GetProgResult(block, dieBlocks, p);
        if (result == 0) {
            if (mode == BadBlockMgr::DATA_MODE_SHARED) {
                api.SM_DataWriteBuff8(words, half);
                m_bProgInFlight = true;
                m_bProgInFlightSM = true;
                m_ProgInFlightBlock = block;
                m_ProgInFlightPage = p;
            } else {
                api.SM_ResetSwitchMask();
                if (BlkAddSet(CMD_PROGRAM, false, block, dieBlocks, p, polls, false) == 0) {
                    PageProgramSet(data, words);
                    CmdCycle(CMD_PROGRAM_CONFIRM);
                    Spin(10);
                    const unsigned long at = DeviceAddrCompute(block, p);
                    if (BusyWait(static_cast<int>(polls), DEV_OP_PROGRAM, static_cast<int>(at), true) != 0) {
                        result = 6;
                    } else {
                        // A page the CPU wrote has its pass/fail read at once,
                        // and is verified here when the job verifies while
                        // programming (the state machine never saw it).
                        m_bProgInFlight = true;
                        m_bProgInFlightSM = false;
                        m_ProgInFlightBlock = block;
                        m_ProgInFlightPage = p;
                        result = ProgStatusCollect(false);
                        if (result == 0 && m_bVerifyAfterProg) {
                            if (PageReadSetup(block, dieBlocks, p) != 0)
                                result = 2;
                            else
                                result = PageVerifySet(block, p, data, VerifyWordsGet(block, words));
                        }
                    }
                }
                api.SM_SetSwitchMask(2, 1);
            }
        }
        half = !half;
        if (partial) SetDutsState(0xFF);
    }
    if (result == 0) result = GetProgResult(block, dieBlocks, m_PagesPerBlk - 1);
    api.SM_ResetSwitchMask();
    return result;
}
