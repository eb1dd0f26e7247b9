// Program: the interface entry with the first-call work of a job, the CPU
// path's block walk and page loop, the pipelined program status and the two
// forms of writing a page's data.
#include <cstring>

#include "ose.h"
#include "stdnand.h"
#include "stdnand_Walk.h"

using nandwalk::BusWord16;

// ---------------------------------------------------------------- dispatch

int StdNand::Program(ImagePageInfo& window)
{
    SwitchToDie(0, nullptr);
    const bool first = (m_FirstCallFlags & 0x01) != 0;
    if (first) {
        // What the engine learnt about the image belongs to this job only:
        // the next job may bring another image.
        m_bImageBBMarksChecked = false;
        m_FreePageScanPos = 0;
        if (m_pPageFreeStatus) {
            // Every byte that holds a bit of an image page, the last partly
            // filled one included.
            const std::size_t bits = static_cast<std::size_t>(m_ImgBlocks) * m_PagesPerBlk;
            std::memset(m_pPageFreeStatus, 0, (bits + 7) / 8);
        }
        if (m_pBlockLastFreeSpaceBgnPage)
            for (std::uint32_t b = 0; b < m_ImgBlocks; ++b) m_pBlockLastFreeSpaceBgnPage[b] = 0xFFFF;
        if (m_MarkBadMode == 0) WriteNewBadBlocks();
    }
    if (ResetDevice() != 0) return 6;
    CELow();

    if (first) {
        unsigned long fill = 0;
        if (!SettingGet("Fill bad block with zero", &fill)) fill = 0;
        if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
        if (fill == 1) FillBadBlock();
        if (m_BBHandlingType == 88) MarkBadBlock();
        const int r = PreProgVeriBlocks();
        if (r != 0) return r;
    }

    int result = 0;
    switch (nandwalk::PathOf(*this, &window)) {
    case nandwalk::JobPath::Cpu: result = Program_Std(window); break;
    case nandwalk::JobPath::Quickstride: result = PV_QS(window, DEV_OP_PROGRAM); break;
    case nandwalk::JobPath::StateMachine: result = Program_SM(window); break;
    }

    if (result == 0 && m_otp_info_p) result = ProgramOTP(window);
    if (result == 0 && ResetDevice() != 0) result = 6;
    m_FirstCallFlags &= static_cast<std::uint8_t>(~0x01);
    return result;
}

// ------------------------------------------------------------ CPU path walk

int StdNand::Program_Std(ImagePageInfo& window)
{
    const unsigned long first = window.first_block;
    dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(first),
              static_cast<int>(first + window.num_blocks) - 1);
    nandwalk::BlockWalk walk;
    walk.first = first;
    walk.end = nandwalk::WindowEnd(window, m_bb_mgr_p->NumBlocksProgGet());
    walk.ask = nandwalk::Ask::AbortThenSelect;
    walk.hostOffset = true;
    walk.die = [&](unsigned long k, unsigned long*, unsigned long* dieBlocks) {
        return ProgramBlock_Std(window, k, dieBlocks) != 0 ? 6 : 0;
    };

    if (ResetDevice() != 0) return 6;
    CELow();
    m_bProgInFlight = false;
    int result = nandwalk::Run(*this, walk);
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = 6;
    if (result == 0) m_bImageBBMarksChecked = true;
    return result;
}

// ------------------------------------------------------- common page steps

bool StdNand::ProgPageGet(ImagePageInfo& window, unsigned long block, unsigned long page, nandwalk::PageData& pd)
{
    if (SkipPageAsFree(block, page)) return false;
    if (!nandwalk::PageFetch(*this, window, block, page, pd)) return false;

    if (m_bCheckBBMarkInData && !m_bImageBBMarksChecked) {
        const int blk = static_cast<int>(block);
        const int markPages = GetBBMarkPages(blk);
        bool markPage = false;
        for (int i = 0; i < markPages && !markPage; ++i)
            markPage = static_cast<unsigned long>(GetRealBBMarkPage(blk, i)) == page;
        if (markPage) {
            unsigned short* marks = nullptr;
            if (m_bb_mgr_p->HasSpecialBBmark())
                marks = m_bb_mgr_p->GetSpecialBBmark();
            else if (m_DataWidth == 16 && pd.words < 0x400)
                marks = default_BBmark_16bitsmallpage;
            CheckImageBadBlkmark(pd.words, pd.data, pd.mode, block, page, marks);
        }
    }
    return true;
}

bool StdNand::ProgPageLanesSet(unsigned char lanes, int* result)
{
    *result = 0;
    if (lanes == 0xFF) return true;
    // The program in flight ran on every lane: its status must be read
    // before lanes leave the job for this page, or their failures go unseen.
    *result = ProgStatusCollect(true);
    return *result == 0 && nandwalk::LanesKeep(*this, lanes);
}

// ------------------------------------------------------------ CPU page loop

int StdNand::ProgramBlock_Std(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks)
{
    CheckBlockFreePages(window, block);
    const unsigned long polls = m_pDevParms->dwProgPolls;
    const bool noPipeline = (m_pDevParms->dwPageFlags & PROG_NO_PIPELINE) != 0;
    int result = 0;
    for (unsigned long p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        nandwalk::PageData pd;
        if (!ProgPageGet(window, block, p, pd) || !ProgPageLanesSet(pd.lanes, &result)) continue;

        result = GetProgResult(block, dieBlocks, p);
        if (result == 0) {
            if (BlkAddSet(CMD_PROGRAM, false, block, dieBlocks, p, polls, false) != 0) {
                result = 2;
            } else {
                if (pd.Shared())
                    PageProgramGang(pd.data[0], pd.words);
                else
                    PageProgramSet(pd.data, pd.words);
                CmdCycle(CMD_PROGRAM_CONFIRM);
                Spin(10);
                m_bProgInFlight = true;
                m_bProgInFlightSM = false;
                m_ProgInFlightBlock = block;
                m_ProgInFlightPage = p;
                if (noPipeline) result = GetProgResult(block, dieBlocks, p);
            }
        }
        if (pd.Partial()) SetDutsState(0xFF);
    }
    return result;
}

// ---------------------------------------------------------- program status

int StdNand::GetProgResult(unsigned long block, unsigned long* dieBlocks, unsigned long page)
{
    // The status read belongs to the program in flight, which is what the
    // engine remembers, not to the page about to start.
    (void)block;
    (void)dieBlocks;
    (void)page;
    return ProgStatusCollect(true);
}

int StdNand::ProgStatusCheck()
{
    return ProgStatusCollect(false);
}

int StdNand::ProgStatusCollect(bool pollDelay)
{
    // A state-machine program may still be reading its page back under the
    // data compare mask: the status compare goes in only for a status the
    // processor reads.
    if (!(m_bProgInFlight && m_bProgInFlightSM)) nandwalk::StatusCompareSet(*this);
    if (!m_bProgInFlight) return 0;
    m_bProgInFlight = false;

    unsigned short mask = 0;
    if (m_bProgInFlightSM) {
        const unsigned char r = m_nand_api_p->SM_ProgData_GetResult();
        // A lane time-out shows in both nibbles, a stuck state machine as
        // 0xFF: either way the lanes are bits 0-3.
        mask = static_cast<unsigned short>((r | (r >> 4)) & 0x0F);
        // A page the state machine read back was judged by that compare;
        // otherwise its pass/fail is the device's status.
        if (mask == 0 && !m_bVerifyAfterProg)
            return nandwalk::SmPageStatus(*this, m_ProgInFlightBlock, m_ProgInFlightPage, nandwalk::kSmProgramBus);
    } else {
        if (pollDelay) Spin(static_cast<int>(m_uSdelayBusyPoll * 10));
        CmdCycle(CMD_STATUS);
        const hw::Reg16 gang = m_nand_api_p->m_pGangPort;
        const bool reissue = (m_pDevParms->dwAlgoFlags & STATUS_REISSUE) != 0;
        const std::uint32_t polls = m_pDevParms->dwProgPolls;
        for (std::uint32_t i = 0; i < polls; ++i) {
            mask = gang.Read();
            if (mask == 0) break;
            if (reissue) CmdCycle(CMD_STATUS);
            Spin(10);
        }
    }
    if (mask == 0) return 0;
    dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(m_ProgInFlightBlock),
              static_cast<int>(m_ProgInFlightPage));
    if (MisCompare(DEV_OP_PROGRAM, static_cast<unsigned char>(mask),
                   DeviceAddrCompute(m_ProgInFlightBlock, m_ProgInFlightPage), ComparePortGet()) == 0)
        return 6;
    return 0;
}

// ---------------------------------------------------------- page data write

void StdNand::PageProgramGang(unsigned char* data, unsigned long words)
{
    if (m_DataWidth == 8) {
        const bool irqOff = (m_pDevParms->dwPageFlags & IRQ_OFF_BURST) != 0;
        if (irqOff) ose_irq_mask();
        m_nand_api_p->DataWriteBuff8(data, words);
        if (irqOff) ose_irq_unmask();
        return;
    }
    // The bus takes 16-bit words in the controller's byte order; they are
    // composed by value so the page image means the same on any host.
    unsigned short chunk[256];
    for (unsigned long i = 0; i < words;) {
        unsigned long n = 0;
        for (; n < 256 && i < words; ++n, ++i) chunk[n] = BusWord16(data, i);
        m_nand_api_p->DataWriteBuff16(chunk, n);
    }
}

void StdNand::PageProgramSet(unsigned char** data, unsigned long words)
{
    NANDHardwareAPI& api = *m_nand_api_p;
    const hw::Reg16 gang = api.m_pGangPort;
    for (unsigned long i = 0; i < words; ++i) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            unsigned short v = 0;
            if (data[s]) v = m_DataWidth == 8 ? data[s][i] : BusWord16(data[s], i);
            api.m_pDutAddrReg[s] = v;
        }
        // Every lane takes its own word from its lane register in this strobe.
        const unsigned short sel = api.m_pDataSelReg.Read();
        api.m_pDataSelReg = 0xFFFF;
        gang = 0;
        api.m_pDataSelReg = sel;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) api.m_pDutAddrReg[s] = 0;
    }
}
