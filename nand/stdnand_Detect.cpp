// Bad-block detection: the factory-mark scan, the scheme's page-check and
// table styles, the special bad-block-mark compare, the mark-page rule and
// the bad-block table queries.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"

static const char* const kSrc = "nand\\stdnand_Detect";

namespace {

// Compare mask of a special-mark code (a set bit is not compared).
unsigned short CodeMask(unsigned short code)
{
    if (code == 3 || code == 4) return 0xFF00;
    if (code == 5 || code == 6) return 0x00FF;
    return 0x0000;
}

bool IsMarkCode(unsigned short code) { return code >= 1 && code <= 6; }

constexpr unsigned short kEndCode = 15;

}  // namespace

// -------------------------------------------------------- mark-page rule

int StdNand::GetBBMarkPages(int block)
{
    (void)block;
    if (m_BBMarkPagesCount < 0) {
        const std::uint32_t bits = m_pDevParms->dwAlgoFlags & MARK_PAGES_MASK;
        if (bits == 0) {
            m_BBMarkPagesCount = 2;
        } else {
            m_BBMarkPagesCount = ((bits & 0x40u) ? 1 : 0) + ((bits & 0x20u) ? 1 : 0) + ((bits & 0x10u) ? 1 : 0);
        }
    }
    return m_BBMarkPagesCount;
}

int StdNand::GetRealBBMarkPage(int block, int index)
{
    const std::uint32_t bits = m_pDevParms->dwAlgoFlags & MARK_PAGES_MASK;
    const int P = static_cast<int>(m_PagesPerBlk);
    if (bits == 0) return index;
    if ((bits & 0x40u) && index == 0) return 0;
    if ((bits & 0x10u) && index == GetBBMarkPages(block) - 1) return P - 1;
    if (bits & 0x20u) return P - 2;
    return index;
}

// ------------------------------------------------------------ table queries

bool StdNand::IsBlockBad(unsigned long lane, unsigned long block)
{
    if (!(block < m_DevBlocks)) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: nBlockNum<m_DevBlocks");
    return (m_PrimaryBadBlockInfo_p[block] >> lane) & 1u;
}

void StdNand::AddNewBadBlocksToTable(unsigned char* table)
{
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(active & (1u << i)) || !m_pBlocksToMark[i]) continue;
        for (int k = 0; k < m_pNumBlocksToMark[i]; ++k) {
            const unsigned long b = m_pBlocksToMark[i][k];
            // A block the device does not have cannot be marked in the table.
            if (b >= m_DevBlocks) {
                dbgprintf("StdNand::AddNewBadBlocksToTable(): block %lu of DUT%d out of range\n", b, i + 1);
                continue;
            }
            table[b] |= static_cast<unsigned char>(1u << i);
        }
    }
}

// ------------------------------------------------------ special-mark compare

unsigned short StdNand::SpecialBBmarkCompare(unsigned short* codes)
{
    const hw::Reg16 gang = GangPort();
    const unsigned short saved = CompareMaskGet();
    bool inverted = false;
    unsigned long v = 0;
    if (SettingGet("Bad Block Flag Type", &v) && v != 0) {
        unsigned long flag = 0;
        if (!SettingGet("Special BB flag", &flag)) Raise(552, __LINE__, "Cannot find Special BB mark");
        ComparePortSet(static_cast<unsigned short>(flag));
        inverted = true;
    }

    auto activeLanes = [&]() {
        unsigned short lanes = 0;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            if (Host()->SocketStateGet(4 - i) == 1) lanes |= static_cast<unsigned short>(1u << i);
        return lanes;
    };
    auto readWord = [&](unsigned short code) {
        CompareMaskSet(CodeMask(code));
        unsigned short m = gang.Read();
        if (inverted) m = static_cast<unsigned short>(~m & 0xF);
        return m;
    };

    // One code per spare word from the column the scan reads at: the first
    // spare word for a scheme's array, the factory mark position for the
    // default array. The walk never reads past the spare area, whatever the
    // array's length or end code.
    const std::uint32_t first = m_bb_mgr_p->HasSpecialBBmark() ? 0 : m_BadBlkmarkOffset;
    const std::uint32_t words = first < m_SpareWords ? m_SpareWords - first : 0;
    unsigned short result = 0;
    std::uint32_t w = 0;
    for (; w < words && codes[w] != kEndCode && !IsMarkCode(codes[w]); ++w) (void)gang.Read();
    if (w < words && IsMarkCode(codes[w])) {
        unsigned short code = codes[w];
        result = readWord(code);
        if (inverted) result &= activeLanes();
        bool done = (code & 1) && result == 0;
        for (++w; !done && w < words && codes[w] != kEndCode; ++w) {
            code = codes[w];
            if (!IsMarkCode(code)) {
                (void)gang.Read();
            } else {
                const unsigned short m = readWord(code);
                result = (code & 1) ? static_cast<unsigned short>(result & m)
                                    : static_cast<unsigned short>(result | m);
            }
            if (inverted) result &= activeLanes();
            if (IsMarkCode(code) && (code & 1) && result == 0) done = true;
        }
    }
    CompareMaskSet(saved);
    ComparePortSet(0xFFFF);
    return result;
}

// -------------------------------------------------------- identification read

unsigned char StdNand::ScanIDRead(unsigned long block, bool* noneLeft)
{
    *noneLeft = false;
    ReadIDStart();
    CompareMaskSet(DataCompareMask());
    const unsigned short m = ReadIDCompare();
    if (m != 0) {
        char line[160];
        std::snprintf(line, sizeof line, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
                      static_cast<int>(block));
        AppendSockets(line, sizeof line, m);
        Host()->EvtLogPost(line);
        if (MisCompare(DEV_OP_IDCHECK, static_cast<unsigned char>(m & 0xFF), 0, ComparePortGet()) == 0)
            *noneLeft = true;
    }
    return static_cast<unsigned char>(m & 0xFF);
}

// ------------------------------------------------------------------ the scan

namespace {

// The scan's shared state of one BadBlockMemUpdate call.
struct ScanState {
    int markedSinceSkip = 0;   // mark compares with a marked lane (ID-skip rule)
    int flag8 = 0;             // host flag 8: 16-bit byte order already right
};

}  // namespace

// Reads one page for the scheme styles; nonzero when the read failed.
static int ReadPageForScheme(StdNand& e, unsigned long block, unsigned long* dieBlocks, int page,
                             bool checkIndex)
{
    const char* idx = checkIndex ? "checkpageindex" : "checkpage";
    if (!e.LargePage()) {
        if (e.BlkAddSet(StdNand::CMD_READ, true, block, dieBlocks, static_cast<unsigned long>(page),
                        e.m_read_timeout, false) != 0) {
            dbgprintf("BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, %s, m_read_timeout) != 0\n", idx);
            return 1;
        }
        return 0;
    }
    if (e.BlkAddSet(StdNand::CMD_READ, false, block, dieBlocks, static_cast<unsigned long>(page),
                    e.m_read_timeout, false) != 0) {
        dbgprintf("BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n");
        return 1;
    }
    e.CmdCycle(StdNand::CMD_READ_CONFIRM);
    if (e.BusyWait(static_cast<int>(e.m_read_timeout), AlgorithmTypes::DEV_OP_READ,
                   static_cast<int>(StdNand::DeviceAddrCompute(block, static_cast<unsigned long>(page))),
                   true) != 0) {
        dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
        return 1;
    }
    e.CmdCycle(StdNand::CMD_READ);
    StdNand::Spin(10);
    return 0;
}

int StdNand::BadBlockMemUpdate(unsigned char* table)
{
    FlashProgAPI* host = Host();
    ScanState st;
    st.flag8 = host->SystemFlagGet(8);
    host->ScanModeSet(0);
    Spin(5000);

    // Every way out restores the compare mask and the host's scan mode.
    auto finish = [&](int result) {
        CompareMaskSet(DataCompareMask());
        host->ScanModeSet(1);
        return result;
    };

    if (ResetDevice() != 0) return finish(1);
    SetChipECC(0);
    m_bb_mgr_p->BB_InitialHandleBBMark();

    bool skipFactory = false;
    if (m_BBDetection != 0) {
        CELow();
        if (m_BBMarkStyle == BBMARK_TABLE)
            TablePass();
        else if (m_BBMarkStyle == BBMARK_PAGECHECK)
            PageCheckPass(st.markedSinceSkip);
        if (m_BBMarkStyle == BBMARK_TABLE || m_BBMarkStyle == BBMARK_PAGECHECK) {
            const unsigned active = theLM_Phapi.ActiveDUTMaskGet() & 0xFF;
            if (active == 0) {
                dbgprintf("No active sockets left!\n");
                return finish(1);
            }
            if (m_bb_mgr_p->BB_GetBadBlockInfo(table)) {
                dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
                skipFactory = true;
            } else if (m_BBDetection == 1) {
                host->EvtLogPost("BB mark style As error met\n");
                MisCompare(DEV_OP_BBMARK_STYLE, static_cast<unsigned char>(active), 0, 0);
                return finish(1);
            } else {
                host->EvtLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
                if (ResetDevice() != 0) return finish(1);
            }
        }
    }

    int result = 0;
    if (!skipFactory) {
        const int r = FactoryMarkScan(table, st.markedSinceSkip, st.flag8);
        if (r < 0) return finish(1);
        result = r;
    }
    if (ResetDevice() != 0) result = 1;
    return finish(result);
}

// The factory-mark scan. Answers 0, 1 (a mark read timed out with no
// socket left) or -1 (stop at once: no socket left, or a reset failed).
int StdNand::FactoryMarkScan(unsigned char* table, int& markedSinceSkip, int flag8)
{
    const DEVPARMS* d = m_pDevParms;
    const hw::Reg16 gang = GangPort();
    const bool large = LargePage();
    const bool idSkip = (d->dwAlgoFlags & STATUS_REISSUE) != 0;
    const bool bus16 = m_DataWidth == 16;
    int result = 0;

    CELow();
    const unsigned long dies = DieCount();
    for (unsigned long die = 0; die < dies; ++die) {
        SwitchToDie(die, nullptr);
        const NandDieInfo& info = m_die_info_p[die];
        for (unsigned long b = info.dwStartBlk; b <= info.dwEndBlk && b < m_DevBlocks; ++b) {
            if (!m_bNoSafetyIDCheck) {
                if (idSkip && markedSinceSkip > 0) {
                    markedSinceSkip = 0;
                } else {
                    bool noneLeft = false;
                    ScanIDRead(b, &noneLeft);
                    if (noneLeft) return -1;
                }
            }
            unsigned long dieBlocks[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            unsigned marked = 0;
            const std::uint32_t column =
                (m_bb_mgr_p->HasSpecialBBmark() ? 0 : m_BadBlkmarkOffset) + (large ? m_MainWords : 0);

            const int pages = GetBBMarkPages(static_cast<int>(b));
            for (int j = 0; j < pages; ++j) {
                const int page = GetRealBBMarkPage(static_cast<int>(b), j);
                if (d->dwResetFlags & RESET_BEFORE_BB_READ) {
                    CEHigh();
                    CELow();
                    CmdCycle(CMD_RESET);
                    if (BusyWait(static_cast<int>(m_busy_timeout), DEV_OP_READ, 0, true) != 0) return -1;
                }
                unsigned char bytes[MAX_SOCKET_NUM][8] = {};
                for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                    const std::uint32_t row =
                        static_cast<std::uint32_t>(dieBlocks[i] * m_PagesPerBlk + static_cast<unsigned long>(page));
                    if (m_AleStyle <= 1) {
                        bytes[i][0] = static_cast<unsigned char>(column);
                        bytes[i][1] = static_cast<unsigned char>(row);
                        bytes[i][2] = static_cast<unsigned char>(row >> 8);
                        bytes[i][3] = static_cast<unsigned char>(row >> 16);
                    } else {
                        bytes[i][0] = static_cast<unsigned char>(column);
                        bytes[i][1] = static_cast<unsigned char>(column >> 8);
                        bytes[i][2] = static_cast<unsigned char>(row);
                        bytes[i][3] = static_cast<unsigned char>(row >> 8);
                        bytes[i][4] = static_cast<unsigned char>(row >> 16);
                        bytes[i][5] = static_cast<unsigned char>(row >> 24);
                    }
                }
                const int cycles = m_AleStyle == 0 ? 3 : (m_AleStyle == 1 || m_AleStyle == 2 || m_AleStyle == 4) ? 4 : 5;
                CmdCycle(large ? CMD_READ : CMD_READ_SPARE);
                if (d->dwPageFlags & 0x10000u) {
                    CEHigh();
                    CELow();
                }
                AddrCyclesSend(bytes, 0, cycles);
                if (large) CmdCycle(CMD_READ_CONFIRM);

                if (BusyWait(static_cast<int>(m_read_timeout), DEV_OP_READ,
                             static_cast<int>(DeviceAddrCompute(b, static_cast<unsigned long>(page))), true) != 0) {
                    result = 1;
                    break;
                }
                Spin(10);
                if (!large) {
                    CmdCycle(CMD_READ_SPARE);
                } else {
                    CmdCycle(CMD_READ);
                    if (d->dwPageFlags & IRQ_OFF_BURST) CmdCycle(CMD_READ_CONFIRM);
                }

                unsigned short mask = m_BBMarkCompMask;
                if (bus16 && m_bUse8BitBadBlockMarking) mask = flag8 ? 0xFF00 : 0x00FF;
                CompareMaskSet(mask);
                ComparePortSet(0xFFFF);
                m_nand_api_p->SetDataPins(0xFFFF, true);

                unsigned short f = 0;
                if (m_bb_mgr_p->HasSpecialBBmark())
                    f = SpecialBBmarkCompare(m_bb_mgr_p->GetSpecialBBmark());
                else if (bus16 && m_MainWords < 1024)
                    f = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
                else
                    f = gang.Read();
                f &= 0xF;

                marked |= f;
                CompareMaskSet(DataCompareMask());
                if (f != 0) {
                    ++markedSinceSkip;
                    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                        if (!(f & (1u << i))) continue;
                        unsigned v = hw::Reg16(m_pDutDataReg[i]).Read();
                        if (!bus16) v &= 0xFF;
                        if (v)
                            dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", v,
                                      static_cast<int>(b), page, i + 1);
                    }
                }
            }

            if (m_bFill00InitialBB && marked != 0) FillMarkPagesWithZeros(b, dieBlocks, marked);
            table[b] = static_cast<unsigned char>(marked & 0xFF);
        }
        SetDutsState(0xFF);
    }
    return result;
}

// "Fill00 to Initial BB": zeros over the mark pages of a marked block, one
// lane at a time.
void StdNand::FillMarkPagesWithZeros(unsigned long block, unsigned long* dieBlocks, unsigned marked)
{
    std::uint8_t* zeros = static_cast<std::uint8_t*>(Host()->MemAlloc(m_PageBytes));
    if (!zeros) Raise(553, __LINE__, "No enough memory allocated\n");
    std::memset(zeros, 0, m_PageBytes);
    const int pages = GetBBMarkPages(static_cast<int>(block));
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(marked & (1u << lane))) continue;
        for (int j = 0; j < pages; ++j)
            PageProgramDut(lane, block, dieBlocks, GetRealBBMarkPage(static_cast<int>(block), j), zeros,
                           m_PageWords);
    }
    Host()->MemFree(zeros);
}

// Table style: the scheme names its table pages; each is read on all lanes
// into one buffer per lane and handed to the scheme.
void StdNand::TablePass()
{
    FlashProgAPI* host = Host();
    unsigned short* buffers[MAX_SOCKET_NUM] = {};
    const std::size_t bytes = static_cast<std::size_t>(m_PageWords) * 2;
    for (auto& buf : buffers) {
        buf = static_cast<unsigned short*>(host->MemAlloc(bytes));
        if (!buf) {
            for (auto& b : buffers) HostFree(b);
            Raise(553, __LINE__, "No enough memory allocated\n");
        }
    }
    const hw::Reg16 gang = GangPort();
    const unsigned long limit = static_cast<unsigned long>(m_PagesPerBlk) * m_DevBlocks;
    for (int i = 0; i < m_bb_mgr_p->BB_TableGetNumPages() && static_cast<unsigned long>(i) < limit; ++i) {
        int block = 0;
        int page = 0;
        m_bb_mgr_p->BB_TableQueryPage(i, block, page);
        unsigned long dieBlocks[MAX_SOCKET_NUM];
        unsigned long dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(static_cast<unsigned long>(block), nullptr, dieBlocks, dieIndex);
        SwitchToDie(dieIndex[0], nullptr);
        if (!m_bNoSafetyIDCheck) {
            bool noneLeft = false;
            ScanIDRead(static_cast<unsigned long>(block), &noneLeft);
            if (noneLeft) break;
        }
        SwitchToDie(dieIndex[0], nullptr);
        if (ReadPageForScheme(*this, static_cast<unsigned long>(block), dieBlocks, page, true) != 0) break;
        for (std::uint32_t w = 0; w < m_PageWords; ++w) {
            m_nand_api_p->SetDataPins(0xFFFF, true);
            (void)gang.Read();
            for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
                buffers[lane][w] = hw::Reg16(m_pDutDataReg[lane]).Read();
        }
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, buffers) == 0) break;
    }
    for (auto& b : buffers) HostFree(b);
}

// Page-check style: the scheme names pages, expected words and masks per
// block and judges the per-lane compare results.
void StdNand::PageCheckPass(int& markedSinceSkip)
{
    FlashProgAPI* host = Host();
    const std::size_t bytes = static_cast<std::size_t>(m_PageWords) * 2;
    unsigned short* expected = static_cast<unsigned short*>(host->MemAlloc(bytes));
    if (!expected) Raise(553, __LINE__, "NO enough memory for pcompdata\n");
    unsigned short* masks = static_cast<unsigned short*>(host->MemAlloc(bytes));
    if (!masks) {
        HostFree(expected);
        Raise(553, __LINE__, "NO enough memory for pcompmask\n");
    }
    unsigned short* results = static_cast<unsigned short*>(host->MemAlloc(bytes));
    if (!results) {
        HostFree(expected);
        HostFree(masks);
        Raise(553, __LINE__, "NO enough memory for pcompresult\n");
    }
    std::memset(expected, 0xFF, bytes);
    std::memset(masks, 0, bytes);
    std::memset(results, 0, bytes);

    const hw::Reg16 gang = GangPort();
    const DEVPARMS* d = m_pDevParms;
    const bool idSkip = (d->dwAlgoFlags & STATUS_REISSUE) != 0;
    bool ok = true;
    const unsigned long dies = DieCount();
    for (unsigned long die = 0; die < dies && ok; ++die) {
        SwitchToDie(die, nullptr);
        const NandDieInfo& info = m_die_info_p[die];
        for (unsigned long b = info.dwStartBlk; ok && b <= info.dwEndBlk && b < m_DevBlocks; ++b) {
            if (!m_bNoSafetyIDCheck) {
                if (idSkip && markedSinceSkip > 0) {
                    markedSinceSkip = 0;
                } else {
                    if (d->dwPageFlags & 0x20000u) {
                        CEHigh();
                        CELow();
                    }
                    bool noneLeft = false;
                    ScanIDRead(b, &noneLeft);
                    if (noneLeft) {
                        ok = false;
                        break;
                    }
                }
            }
            unsigned long dieBlocks[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            const int ib = static_cast<int>(b);
            for (int j = 0; ok && j < m_bb_mgr_p->BB_MarkGetNumPages(ib) && j < static_cast<int>(m_PagesPerBlk); ++j) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(j, ib, page, expected, masks);
                if (ReadPageForScheme(*this, b, dieBlocks, page, true) != 0) break;
                for (std::uint32_t w = 0; w < m_PageWords; ++w) {
                    CompareMaskSet(masks[w]);
                    ComparePortSet(expected[w]);
                    m_nand_api_p->SetDataPins(0xFFFF, true);
                    results[w] = gang.Read();
                }
                const unsigned r = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, ib, results);
                if (r & 0xFF) ++markedSinceSkip;
                if (((r >> 8) & 0xFF) & theLM_Phapi.ActiveDUTMaskGet()) ok = false;
            }
        }
    }
    HostFree(expected);
    HostFree(masks);
    HostFree(results);
}
