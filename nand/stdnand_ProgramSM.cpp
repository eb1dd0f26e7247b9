// Program on the state-machine path: pages are double-buffered through the
// two page-RAM halves and address slots, so the next page is loaded while
// the state machine programs the previous one. Pages with per-socket data
// are written by the CPU in between.
#include "ose.h"
#include "stdnand.h"
#include "stdnand_Walk.h"

int StdNand::Program_SM(ImagePageInfo& window)
{
    NANDHardwareAPI& api = *m_nand_api_p;
    nandwalk::BlockWalk walk;
    walk.first = window.first_block;
    walk.end = nandwalk::WindowEnd(window, m_bb_mgr_p->NumBlocksProgGet());
    walk.ask = nandwalk::Ask::AbortThenSelect;
    walk.translated = [&](unsigned long) { api.SM_ResetSwitchMask(); };
    walk.die = [&](unsigned long k, unsigned long*, unsigned long* dieBlocks) {
        return ProgramBlock_SM(window, k, dieBlocks) != 0 ? 6 : 0;
    };
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", static_cast<int>(walk.first), static_cast<int>(walk.end) - 1);
    if (walk.end <= walk.first) return 0;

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
    m_bProgInFlightSM = false;

    int result = nandwalk::Run(*this, walk);
    api.SM_ResetSwitchMask();
    // Each block collected the status of its pages, its last page's too:
    // nothing is left in flight for the check to report again.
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
    api.SM_SetSwitchMask(nandwalk::kSmProgramBus.mux, nandwalk::kSmProgramBus.inputSel);
    bool half = false;

    int result = 0;
    for (unsigned long p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        nandwalk::PageData pd;
        if (!ProgPageGet(window, block, p, pd) || !ProgPageLanesSet(pd.lanes, &result)) continue;

        unsigned long addr[5] = {};
        GenerateDevAddr(dieBlocks, p, addr);
        api.SM_SetNandAddr(addr, half);
        if (pd.Shared()) api.CopyData2BRAM(pd.data[0], half, pd.words * wordBytes);

        // The previous page's program, with the device's status when the
        // state machine does not read it back; this page's address and data
        // are loaded.
        result = GetProgResult(block, dieBlocks, p);
        if (result == 0) {
            if (pd.Shared()) {
                // The read-back of this page compares under the data mask,
                // whatever status compare the last collection loaded.
                CompareMaskSet(m_DefBBMarkCompMask);
                api.SM_DataWriteBuff8(pd.words, half);
                m_bProgInFlight = true;
                m_bProgInFlightSM = true;
                m_ProgInFlightBlock = block;
                m_ProgInFlightPage = p;
            } else {
                api.SM_ResetSwitchMask();
                if (BlkAddSet(CMD_PROGRAM, false, block, dieBlocks, p, polls, false) == 0) {
                    PageProgramSet(pd.data, pd.words);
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
                                result = PageVerifySet(block, p, pd.data, VerifyWordsGet(block, pd.words));
                        }
                    }
                }
                api.SM_SetSwitchMask(nandwalk::kSmProgramBus.mux, nandwalk::kSmProgramBus.inputSel);
            }
        }
        half = !half;
        if (pd.Partial()) SetDutsState(0xFF);
    }
    if (result == 0) result = GetProgResult(block, dieBlocks, m_PagesPerBlk - 1);
    api.SM_ResetSwitchMask();
    return result;
}
