// Program: the interface entry with the first-call work of a job, the CPU
// path's block walk and page loop, the pipelined program status and the two
// forms of writing a page's data.
#include <cstring>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"

namespace {

// Device word i of a page buffer, as the controller's big-endian bus takes
// it from memory: the first byte is the high half.
unsigned short Word16(const unsigned char* data, unsigned long i)
{
    return static_cast<unsigned short>((data[2 * i] << 8) | data[2 * i + 1]);
}

}  // namespace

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
        if (m_pPageFreeStatus)
            std::memset(m_pPageFreeStatus, 0, static_cast<std::size_t>(m_ImgBlocks) * m_PagesPerBlk / 8);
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

    int result;
    if ((m_pDevParms->dwAlgoFlags & FORCE_STD_MODE) || !m_nand_api_p->SpeedUpInstalled())
        result = Program_Std(window);
    else if (IsSupported(ALG_SUPPORT_QS, nullptr) && window.img_kind == IMG_KIND_STREAM)
        result = PV_QS(window, DEV_OP_PROGRAM);
    else
        result = Program_SM(window);

    if (result == 0 && m_otp_info_p) result = ProgramOTP(window);
    if (result == 0 && ResetDevice() != 0) result = 6;
    m_FirstCallFlags &= static_cast<std::uint8_t>(~0x01);
    return result;
}

// ------------------------------------------------------------ CPU path walk

int StdNand::Program_Std(ImagePageInfo& window)
{
    const unsigned long first = window.first_block;
    const unsigned long stop = first + window.num_blocks;
    dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(first), static_cast<int>(stop) - 1);
    const unsigned long limit = m_bb_mgr_p->NumBlocksProgGet();
    const unsigned long end = stop < limit ? stop : limit;

    if (ResetDevice() != 0) return 6;
    CELow();
    m_bProgInFlight = false;

    int result = 0;
    const unsigned long dies = DieCount();
    for (unsigned long k = first; k < end && result == 0; ++k) {
        if (Host()->SystemEventCheck() != 0) {
            result = 1;
            break;
        }
        if (!Host()->BlockSelectGet(1, k + static_cast<unsigned long>(m_HostBlockOffset))) continue;
        unsigned long phys[MAX_SOCKET_NUM];
        unsigned long dieBlocks[MAX_SOCKET_NUM];
        unsigned long dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(k, phys, dieBlocks, dieIndex);
        for (unsigned long d = 0; d < dies && result == 0; ++d) {
            if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
            if (ProgramBlock_Std(window, k, dieBlocks) != 0) result = 6;
        }
    }
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = 6;
    if (result == 0) m_bImageBBMarksChecked = true;
    return result;
}

// ------------------------------------------------------- common page steps

bool StdNand::ProgPageGet(ImagePageInfo& window, unsigned long block, unsigned long page,
                          BadBlockMgr::DATA_MODE_E& mode, unsigned char** data, unsigned long& words,
                          unsigned char& lanes)
{
    if (SkipPageAsFree(block, page)) return false;
    words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    mode = BadBlockMgr::DATA_MODE_SHARED;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    m_bb_mgr_p->PageDataGet(block, page, mode, data, window);
    lanes = CheckDutlife(mode, const_cast<const unsigned char**>(data));
    if (lanes == 0) return false;

    if (m_bCheckBBMarkInData && !m_bImageBBMarksChecked) {
        const int blk = static_cast<int>(block);
        const int markPages = GetBBMarkPages(blk);
        bool markPage = false;
        for (int i = 0; i < markPages && !markPage; ++i)
            markPage = static_cast<unsigned long>(GetRealBBMarkPage(blk, i)) == page;
        if (markPage) {
            if (m_bb_mgr_p->HasSpecialBBmark())
                CheckImageBadBlkmark(words, data, mode, block, page, m_bb_mgr_p->GetSpecialBBmark());
            else if (m_DataWidth == 16 && words < 0x400)
                CheckImageBadBlkmark(words, data, mode, block, page, default_BBmark_16bitsmallpage);
            else
                CheckImageBadBlkmark(words, data, mode, block, page, nullptr);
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
    if (*result != 0) return false;
    if (!SetDutsState(lanes)) {
        SetDutsState(0xFF);
        return false;
    }
    return true;
}

// ------------------------------------------------------------ CPU page loop

int StdNand::ProgramBlock_Std(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks)
{
    CheckBlockFreePages(window, block);
    const unsigned long polls = m_pDevParms->dwProgPolls;
    const bool noPipeline = (m_pDevParms->dwPageFlags & PROG_NO_PIPELINE) != 0;
    int result = 0;
    for (unsigned long p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        BadBlockMgr::DATA_MODE_E mode;
        unsigned char* data[MAX_SOCKET_NUM];
        unsigned long words = 0;
        unsigned char lanes = 0;
        if (!ProgPageGet(window, block, p, mode, data, words, lanes)) continue;
        if (!ProgPageLanesSet(lanes, &result)) continue;
        const bool partial = lanes != 0xFF;

        result = GetProgResult(block, dieBlocks, p);
        if (result == 0) {
            if (BlkAddSet(CMD_PROGRAM, false, block, dieBlocks, p, polls, false) != 0) {
                result = 2;
            } else {
                if (mode == BadBlockMgr::DATA_MODE_SHARED)
                    PageProgramGang(data[0], words);
                else
                    PageProgramSet(data, words);
                CmdCycle(CMD_PROGRAM_CONFIRM);
                Spin(10);
                m_bProgInFlight = true;
                m_bProgInFlightSM = false;
                m_ProgInFlightBlock = block;
                m_ProgInFlightPage = p;
                if (noPipeline) result = GetProgResult(block, dieBlocks, p);
            }
        }
        if (partial) SetDutsState(0xFF);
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
    // Ready, not write-protected and passed.
    ComparePortSet(static_cast<unsigned short>(m_ReadyBitMask | 0x80));
    CompareMaskSet(static_cast<unsigned short>(~(m_ReadyBitMask | 0x81)));
    if (!m_bProgInFlight) return 0;
    m_bProgInFlight = false;

    unsigned short mask = 0;
    if (m_bProgInFlightSM) {
        const unsigned char r = m_nand_api_p->SM_ProgData_GetResult();
        // A lane time-out shows in both nibbles, a stuck state machine as
        // 0xFF: either way the lanes are bits 0-3.
        mask = static_cast<unsigned short>((r | (r >> 4)) & 0x0F);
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
        for (; n < 256 && i < words; ++n, ++i) chunk[n] = Word16(data, i);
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
            if (data[s]) v = m_DataWidth == 8 ? data[s][i] : Word16(data[s], i);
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
