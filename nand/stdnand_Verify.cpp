// Verify: every selected page is read back on all sockets and compared with
// the data the scheme gives for it, tolerating a budget of flipped bits per
// page and per block on each socket, on the CPU path or pipelined through
// the state machine.
#include <vector>

#include "ose.h"
#include "stdnand.h"
#include "stdnand_Walk.h"

static const char* const kSrc = "nand\\stdnand_Verify";

namespace {

using nandwalk::BusWord16;

// The page as the 16-bit bus carries it (see PageProgramGang).
std::vector<unsigned short> Words16(const unsigned char* data, unsigned long words)
{
    std::vector<unsigned short> w(words ? words : 1);
    for (unsigned long i = 0; i < words; ++i) w[i] = BusWord16(data, i);
    return w;
}

int Popcount16(unsigned v)
{
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

// One lane's bit errors against the budgets: count is the lane's total in
// the page, charge what this evaluation adds to the block's total.
bool LaneWithinBudget(StdNand& e, unsigned long block, unsigned long page, int lane, std::uint32_t count,
                      std::uint32_t charge)
{
    const int skt = 4 - lane;
    std::uint32_t& left = e.m_ErrBitsLeftInBlk[lane];
    const bool pass = count <= e.m_ErrBitsPerPage && charge <= left;
    if (pass)
        dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", static_cast<int>(block),
                  static_cast<int>(page), skt, static_cast<int>(count));
    else
        e.LogPost("Verify blk %d page %d - fail Skt%d (%d bit-errors)", static_cast<int>(block),
                  static_cast<int>(page), skt, static_cast<int>(count));
    if (left >= charge) {
        left -= charge;
    } else {
        e.LogPost("Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)",
                  static_cast<int>(block), static_cast<int>(page), skt, static_cast<int>(count),
                  static_cast<int>(left));
        left = 0;
    }
    return pass;
}

// The window's blocks up to the scheme's limit: what it offers to read in a
// verify job, else what it offers to program.
unsigned long WalkEnd(StdNand& e, const ImagePageInfo& window)
{
    const std::uint32_t* op = e.Host()->CurrentOpGet();
    const unsigned long limit = (op && op[0] == HOST_OP_VERIFY_JOB) ? e.m_bb_mgr_p->NumBlocksReadGet()
                                                                     : e.m_bb_mgr_p->NumBlocksProgGet();
    return nandwalk::WindowEnd(window, limit);
}

}  // namespace

// ---------------------------------------------------------------- dispatch

int StdNand::Verify(ImagePageInfo& window)
{
    SwitchToDie(0, nullptr);
    int result = 0;
    switch (nandwalk::PathOf(*this, &window)) {
    case nandwalk::JobPath::Cpu: result = Verify_Std(window); break;
    case nandwalk::JobPath::Quickstride: result = PV_QS(window, DEV_OP_VERIFY); break;
    case nandwalk::JobPath::StateMachine: result = Verify_SM(window); break;
    }
    if (result == 0 && m_otp_info_p) result = VerifyOTP(window);
    if (result == 0 && ResetDevice() != 0) result = 11;
    return result;
}

// ----------------------------------------------------------------- budgets

void StdNand::VerifyBudgetsLoad(unsigned long block, bool blockBudgets)
{
    const std::uint32_t scheme =
        static_cast<std::uint32_t>(m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(block)));
    m_ErrBitsPerPage = m_ErrBitsPerPageSetting < scheme ? m_ErrBitsPerPageSetting : scheme;
    if (!blockBudgets) return;
    // -1, all ones, is "no limit".
    const std::uint32_t total =
        static_cast<std::uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block)));
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_ErrBitsLeftInBlk[i] = total;
}

unsigned long StdNand::VerifyWordsGet(unsigned long block, unsigned long words)
{
    // The device's own ECC writes the spare area of such blocks.
    if (QueryExpOnChipECCState(static_cast<int>(block)) != 0 && words > m_MainWords) return m_MainWords;
    return words;
}

unsigned short StdNand::ProcessVerifyBitFail(unsigned long block, unsigned long page, unsigned short mask,
                                             int* counts)
{
    unsigned failing = 0;
    if (counts) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (counts[i] <= 0) continue;
            const std::uint32_t c = static_cast<std::uint32_t>(counts[i]);
            if (!LaneWithinBudget(*this, block, page, i, c, c)) failing |= 1u << i;
        }
        return static_cast<unsigned short>(failing);
    }
    // The state machine's compare result: bits 0-3 the lanes that differ,
    // bits 4-7 lanes with more errors than the per-lane 4-bit counters of
    // the bit-error register hold.
    const unsigned lanes = mask & 0x0F;
    const unsigned overflow = (mask >> 4) & 0x0F;
    failing = lanes | overflow;
    const std::uint32_t errors = m_nand_api_p->m_pBitErrReg.Read();
    if (errors == 0) return static_cast<unsigned short>(failing);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const unsigned bit = 1u << i;
        if (!(lanes & bit) || (overflow & bit)) continue;
        const std::uint32_t c = (errors >> (4 * i)) & 0x0F;
        if (LaneWithinBudget(*this, block, page, i, c, c)) failing &= ~bit;
    }
    return static_cast<unsigned short>(failing);
}

void StdNand::GetDutsValue(unsigned short* values)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) values[i] = hw::Reg16(m_pDutDataReg[i]).Read();
}

// ------------------------------------------------------------ read set-up

int StdNand::PageReadSetup(unsigned long block, unsigned long* dieBlocks, unsigned long page)
{
    if (!LargePage()) return BlkAddSet(CMD_READ, true, block, dieBlocks, page, m_read_timeout, false) != 0;
    const bool irqOff = (m_pDevParms->dwAlgoFlags & IRQ_OFF_VERIFY) != 0;
    if (irqOff) ose_irq_mask();
    const int r = BlkAddSet(CMD_READ, false, block, dieBlocks, page, m_read_timeout, false);
    if (r == 0) CmdCycle(CMD_READ_CONFIRM);
    if (irqOff) ose_irq_unmask();
    if (r != 0) return 1;
    if (BusyWait(static_cast<int>(m_read_timeout), DEV_OP_READ, static_cast<int>(DeviceAddrCompute(block, page)),
                 true) != 0)
        return 1;
    CmdCycle(CMD_READ);
    if (m_pDevParms->dwPageFlags & IRQ_OFF_BURST) CmdCycle(CMD_READ_CONFIRM);
    Spin(10);
    return 0;
}

// --------------------------------------------------------------- CPU path

int StdNand::Verify_Std(ImagePageInfo& window)
{
    const unsigned long first = window.first_block;
    dbgprintf("StdNand::Verify() blk %d to %d\n", static_cast<int>(first),
              static_cast<int>(first + window.num_blocks) - 1);
    nandwalk::BlockWalk walk;
    walk.first = first;
    walk.end = WalkEnd(*this, window);
    walk.hostOffset = true;
    walk.die = [&](unsigned long k, unsigned long*, unsigned long* dieBlocks) {
        return VerifyBlock_Std(window, k, dieBlocks) != 0 ? 11 : 0;
    };
    CELow();
    int result = nandwalk::Run(*this, walk);
    if (ResetDevice() != 0) result = 11;
    return result;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks)
{
    VerifyBudgetsLoad(block, false);
    // -1 (all ones) means no block budget; a real one needs the state
    // machine's bit-error counters.
    const std::uint32_t total =
        static_cast<std::uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block)));
    if (total < 0x0FFFFFFFu) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        ExcErrorMsg(552, __LINE__, kSrc, "TotallyErrorBitsAllowedInBlock not supported on KBI");
    }

    int result = 0;
    for (unsigned long p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        nandwalk::PageData pd;
        if (!nandwalk::PageFetch(*this, window, block, p, pd) || !nandwalk::LanesKeep(*this, pd.lanes)) continue;
        if (PageReadSetup(block, dieBlocks, p) != 0) {
            result = 2;
        } else {
            const unsigned long n = VerifyWordsGet(block, pd.words);
            result = pd.Shared() ? PageVerifyGang(block, p, pd.data[0], n) : PageVerifySet(block, p, pd.data, n);
        }
        if (pd.Partial()) SetDutsState(0xFF);
    }
    if ((m_pDevParms->dwResetFlags & RESET_AFTER_VERIFY_BLK) && ResetDie() != 0) result = 11;
    return result;
}

int StdNand::PageVerifyGang(unsigned long block, unsigned long page, unsigned char* data, unsigned long words)
{
    CompareMaskSet(m_DefBBMarkCompMask);
    NANDHardwareAPI& api = *m_nand_api_p;
    const bool bus8 = m_DataWidth == 8;
    std::vector<unsigned short> w16;
    if (!bus8) w16 = Words16(data, words);

    unsigned long out[MAX_SOCKET_NUM] = {};
    unsigned short mask;
    if (m_ErrBitsPerPage == 0) {
        mask = bus8 ? api.DataCompareBuff8(data, words) : api.DataCompareBuff16(w16.data(), words);
    } else {
        const int allowed = static_cast<int>(m_ErrBitsPerPage);
        if (bus8)
            api.DataCompareBuff8(data, words, allowed, out);
        else
            api.DataCompareBuff16(w16.data(), words, allowed, out);
        int counts[MAX_SOCKET_NUM];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) counts[i] = static_cast<int>(out[i] >> 24);
        mask = ProcessVerifyBitFail(block, page, 0, counts);
    }
    mask &= 0x0F;
    if (mask == 0) return 0;
    if (m_ErrBitsPerPage != 0) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            if (mask & (1u << i))
                LogPost("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", i,
                        static_cast<int>(out[i] >> 24), static_cast<int>(out[i] & 0xFFFFFF),
                        static_cast<int>(block), static_cast<int>(page));
    }
    if (MisCompare(DEV_OP_VERIFY, static_cast<unsigned char>(mask), DeviceAddrCompute(block, page),
                   ComparePortGet()) == 0)
        return 11;
    return 0;
}

int StdNand::PageVerifySet(unsigned long block, unsigned long page, unsigned char** data, unsigned long words)
{
    CompareMaskSet(m_DefBBMarkCompMask);
    NANDHardwareAPI& api = *m_nand_api_p;
    const hw::Reg16 gang = api.m_pGangPort;
    const bool bus8 = m_DataWidth == 8;
    const unsigned width = bus8 ? 0xFFu : 0xFFFFu;
    std::uint32_t counts[MAX_SOCKET_NUM] = {};
    std::uint32_t charged[MAX_SOCKET_NUM] = {};

    for (unsigned long i = 0; i < words; ++i) {
        unsigned short expected[MAX_SOCKET_NUM];
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            expected[s] = 0;
            if (data[s]) expected[s] = bus8 ? data[s][i] : BusWord16(data[s], i);
            api.m_pDutAddrReg[s] = expected[s];
        }
        // Per-lane compare: each lane against its own lane register.
        const unsigned short mode = api.m_pModeReg.Read();
        api.m_pModeReg = static_cast<unsigned short>(mode | 0x08);
        const unsigned short m = gang.Read();
        api.m_pModeReg = mode;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) api.m_pDutAddrReg[s] = 0;
        if ((m & 0x0F) == 0) continue;

        unsigned short values[MAX_SOCKET_NUM];
        GetDutsValue(values);
        unsigned failing = 0;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(m & (1u << s)) || counts[s] > m_ErrBitsPerPage) continue;
            counts[s] += static_cast<std::uint32_t>(Popcount16((expected[s] ^ values[s]) & width));
            // Only the bits found since the lane's last evaluation are new
            // to the block budget.
            if (!LaneWithinBudget(*this, block, page, s, counts[s], counts[s] - charged[s])) failing |= 1u << s;
            charged[s] = counts[s];
        }
        if (failing == 0) continue;
        if (m_ErrBitsPerPage != 0) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                if (failing & (1u << s))
                    LogPost("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", s,
                            static_cast<int>(counts[s]), static_cast<int>(i), static_cast<int>(block),
                            static_cast<int>(page));
        }
        if (MisCompare(DEV_OP_VERIFY, static_cast<unsigned char>(failing), DeviceAddrCompute(block, page) + i, 0) == 0)
            return 11;
    }
    return 0;
}

// ------------------------------------------------------ state-machine path

int StdNand::Verify_SM(ImagePageInfo& window)
{
    NANDHardwareAPI& api = *m_nand_api_p;
    nandwalk::BlockWalk walk;
    walk.first = window.first_block;
    walk.end = WalkEnd(*this, window);
    walk.translated = [&](unsigned long) {
        api.SM_ResetSwitchMask();
        api.SM_SetSwitchMask(2, 1);
    };
    walk.die = [&](unsigned long k, unsigned long*, unsigned long* dieBlocks) {
        return VerifyBlock_SM(window, k, dieBlocks) != 0 ? 11 : 0;
    };
    const unsigned long pages = m_PagesPerBlk / m_VerifyStep;
    dbgprintf("StdNand::Verify_SM() blk %d to %d\n", static_cast<int>(walk.first), static_cast<int>(walk.end) - 1);
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", static_cast<int>(pages));
    if (walk.end <= walk.first) return 0;
    const std::uint32_t* op = Host()->CurrentOpGet();
    if (m_bVerifyAfterProg && op && op[0] == HOST_OP_PROGRAM_JOB) {
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return 0;
    }

    if (ResetDevice() != 0) return 11;
    if (Host()->SystemEventCheck() != 0) return 1;
    (void)api.m_pGangPort.Read();
    CELow();
    api.SM_Clear();
    api.SM_SetSwitchMask(2, 1);
    CompareMaskSet(m_DefBBMarkCompMask);

    int result = nandwalk::Run(*this, walk);
    api.SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = 11;
    return result;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks)
{
    NANDHardwareAPI& api = *m_nand_api_p;
    VerifyBudgetsLoad(block, true);
    const unsigned long pages = m_PagesPerBlk / m_VerifyStep;
    const unsigned long wordBytes = m_DataWidth / 8;
    bool half = false;
    // The page whose compare runs in the state machine, if any: its result
    // is charged to that page, whatever pages were skipped since.
    bool pending = false;
    unsigned long pendingPage = 0;
    auto collect = [&]() -> int {
        if (!pending) return 0;
        pending = false;
        const unsigned char m = api.SM_VerData_GetResult();
        if (m == 0) return 0;
        const unsigned short failing = ProcessVerifyBitFail(block, pendingPage, m, nullptr);
        if (failing == 0) return 0;
        dbgprintf("Verify fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(pendingPage));
        if (MisCompare(DEV_OP_VERIFY, static_cast<unsigned char>(failing), DeviceAddrCompute(block, pendingPage),
                       ComparePortGet()) == 0)
            return 11;
        return 0;
    };

    int result = 0;
    for (unsigned long p = 0; p < pages && result == 0; ++p) {
        nandwalk::PageData pd;
        if (!nandwalk::PageFetch(*this, window, block, p, pd)) continue;
        if (pd.Partial()) {
            // The compare in flight covered every lane; take its result
            // before lanes leave the job for this page.
            result = collect();
            if (result != 0) break;
            if (!nandwalk::LanesKeep(*this, pd.lanes)) continue;
        }
        const unsigned long n = VerifyWordsGet(block, pd.words);

        unsigned long addr[5] = {};
        GenerateDevAddr(dieBlocks, p, addr);
        api.SM_SetNandAddr(addr, half);
        if (pd.Shared()) api.CopyData2BRAM(pd.data[0], half, pd.words * wordBytes);

        result = collect();
        if (result == 0) {
            if (pd.Shared()) {
                api.SM_DataCompareBuff8(n, half, true);
                pending = true;
                pendingPage = p;
            } else {
                api.SM_ResetSwitchMask();
                if (PageReadSetup(block, dieBlocks, p) != 0)
                    result = 2;
                else
                    result = PageVerifySet(block, p, pd.data, n);
                api.SM_SetSwitchMask(2, 1);
            }
        }
        half = !half;
        if (pd.Partial()) SetDutsState(0xFF);
    }
    if (result == 0) result = collect();
    return result;
}
