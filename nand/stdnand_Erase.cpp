// Erase and blank check on all sockets at once, the protect operation, and
// the two page helpers the program and verify loops share: which lanes get
// data for a page, and the state machine's per-lane address words.
#include <cstring>
#include <functional>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"
#include "stdnand_Walk.h"

static const char* const kSrc = "nand\\stdnand_Erase";

namespace {

unsigned long HostBlock(const StdNand& e, unsigned long block)
{
    return block + static_cast<unsigned long>(e.m_HostBlockOffset);
}

// Blank check in the scheme's disturb mode: only lanes the scheme gives
// data for are checked. The scheme is asked through a small window over a
// scratch buffer of two pages that exists for one blank check.
class DisturbLanes {
public:
    explicit DisturbLanes(StdNand& e) : m_e(e)
    {
        m_on = e.m_bb_mgr_p->BBMDisturbBlankCheck();
        if (!m_on) return;
        const std::size_t bytes = 2u * e.m_PageBytes;
        m_buf = static_cast<unsigned char*>(e.Host()->MemAlloc(bytes));
        if (!m_buf) ExcErrorMsg(553, __LINE__, kSrc, "No Enough Memory!");
        std::memset(m_buf, 0xFF, bytes);
    }
    ~DisturbLanes() { Release(); }
    DisturbLanes(const DisturbLanes&) = delete;
    DisturbLanes& operator=(const DisturbLanes&) = delete;

    void Release()
    {
        if (m_buf) m_e.Host()->MemFree(m_buf);
        m_buf = nullptr;
    }

    // False: skip the block. partial: lanes were suspended for it and must
    // come back with SetDutsState(0xFF) after it.
    bool Select(unsigned long block, bool& partial)
    {
        partial = false;
        if (!m_on) return true;
        const std::uint64_t blockBytes = static_cast<std::uint64_t>(m_e.m_PagesPerBlk) * m_e.m_PageBytes;
        const std::uint64_t offset = block * blockBytes;
        ImagePageInfo w{};
        w.beg_data_p = m_buf;
        // The window claims only the scratch pages that really exist.
        w.last_data_p = reinterpret_cast<std::uintptr_t>(m_buf) + 2u * m_e.m_PageBytes - 1;
        w.img_offset_lo = static_cast<std::uint32_t>(offset);
        w.img_offset_hi = static_cast<std::uint32_t>(offset >> 32);
        w.first_block = static_cast<std::uint32_t>(block);
        w.num_blocks = 1;
        w.img_kind = 0;
        w.seek_pos = SEEK_POS_NONE;

        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        unsigned char* data[StdNand::MAX_SOCKET_NUM] = {};
        m_e.m_bb_mgr_p->PageDataGet(block, 0, mode, data, w);
        const unsigned char lanes = m_e.CheckDutlife(mode, const_cast<const unsigned char**>(data));
        if (lanes == 0 || !nandwalk::LanesKeep(m_e, lanes)) return false;
        partial = lanes != 0xFF;
        return true;
    }

private:
    StdNand& m_e;
    bool m_on = false;
    unsigned char* m_buf = nullptr;
};

}  // namespace

// ------------------------------------------------------------------- erase

int StdNand::Erase()
{
    SwitchToDie(0, nullptr);
    if ((m_pDevParms->dwAlgoFlags & BBM_ERASE) || m_bb_mgr_p->NeedBBMStyleErase()) return EraseUsingBBM();
    return EraseFullDevice();
}

int StdNand::EraseFullDevice()
{
    dbgprintf("StdNand::EraseFullDevice()\n");
    const unsigned long n = m_bb_mgr_p->NumBlocksProgGet();
    CEHigh();
    int result = 0;
    const unsigned long dies = DieCount();
    for (unsigned long d = 0; d < dies && result == 0; ++d) {
        SwitchToDie(d, nullptr);
        const NandDieInfo& die = m_die_info_p[d];
        for (unsigned long b = die.dwStartBlk; b <= die.dwEndBlk && result == 0; ++b) {
            if (b < n && !Host()->BlockSelectGet(0, HostBlock(*this, b))) continue;
            if (Host()->SystemEventCheck() != 0) {
                result = 1;
                break;
            }
            // Factory-bad blocks keep their marks unless no scheme is in use.
            unsigned suspended = 0;
            if (m_BBHandlingType != 0) {
                for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                    if (!IsBlockBad(static_cast<unsigned long>(i), b)) continue;
                    const int s = static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<unsigned long>(i) + 1));
                    if (Host()->SocketStateGet(s) == 1) {
                        Host()->SocketStateSet(4, s);
                        suspended |= 1u << i;
                    }
                }
            }
            unsigned long dieBlocks[MAX_SOCKET_NUM];
            unsigned long phys[MAX_SOCKET_NUM] = {b, b, b, b};
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            // With a lane suspended for this block the job is not over even
            // when the host says no active socket is left.
            if (EraseBlock(b, dieBlocks, phys) != 0 && suspended == 0) result = 10;
            for (int i = 0; i < MAX_SOCKET_NUM; ++i)
                if (suspended & (1u << i))
                    Host()->SocketStateSet(1, static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<unsigned long>(i) + 1)));
        }
    }
    if ((m_pDevParms->dwResetFlags & RESET_AFTER_ERASE) && ResetDevice() != 0) result = 10;
    SwitchToDie(0, nullptr);
    return result;
}

int StdNand::EraseUsingBBM()
{
    dbgprintf("StdNand::EraseUsingBBM()\n");
    nandwalk::BlockWalk walk;
    walk.end = m_bb_mgr_p->NumBlocksProgGet();
    walk.map = 0;
    walk.hostOffset = true;
    CELow();
    walk.die = [this](unsigned long k, unsigned long* phys, unsigned long* dieBlocks) {
        return EraseBlock(k, dieBlocks, phys) != 0 ? 10 : 0;
    };
    int result = nandwalk::Run(*this, walk);
    if ((m_pDevParms->dwResetFlags & RESET_AFTER_ERASE) && ResetDevice() != 0) result = 10;
    return result;
}

int StdNand::EraseBlock(unsigned long block, unsigned long* dieBlocks, unsigned long* physBlocks)
{
    (void)physBlocks;
    CEHigh();
    CELow();
    if (BlkAddSet(CMD_ERASE, false, block, dieBlocks, 0, m_read_timeout, true) != 0) return 10;
    CmdCycle(CMD_ERASE_CONFIRM);
    Spin(10);
    CmdCycle(CMD_STATUS);

    nandwalk::StatusCompareSet(*this);
    const hw::Reg16 gang = m_nand_api_p->m_pGangPort;
    const std::uint32_t polls = m_pDevParms->dwErasePolls;
    unsigned short m = gang.Read();
    for (std::uint32_t i = 1; m != 0 && i < polls; ++i) {
        Spin(100);
        m = gang.Read();
    }
    if (m != 0) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, DUT4=#%d\n",
                  static_cast<int>(block), static_cast<int>(dieBlocks[0]), static_cast<int>(dieBlocks[1]),
                  static_cast<int>(dieBlocks[2]), static_cast<int>(dieBlocks[3]));
        if (MisCompare(DEV_OP_ERASE, static_cast<unsigned char>(m), DeviceAddrCompute(block, 0),
                       ComparePortGet()) == 0)
            return 10;
    }
    if (!(m_pDevParms->dwResetFlags & RESET_AFTER_ERASE) && ResetDie() != 0) return 10;
    return 0;
}

// ------------------------------------------------------------- blank check

int StdNand::BlankCheck()
{
    SwitchToDie(0, nullptr);
    int result = nandwalk::PathOf(*this, nullptr) == nandwalk::JobPath::Cpu ? BlankCheck_Std() : BlankCheck_SM();
    if (result == 0 && m_otp_info_p) result = BlankCheckOTP();
    if (result == 0 && ResetDevice() != 0) result = 3;
    return result;
}

namespace {

// The block walk of both blank checks: in disturb mode only the lanes the
// scheme gives data for are checked, and they all come back after the block.
int BlankCheckWalk(StdNand& e, unsigned long blocks, DisturbLanes& disturb, bool cpuPath,
                   const std::function<int(unsigned long, unsigned long*)>& pages)
{
    bool partial = false;
    nandwalk::BlockWalk walk;
    walk.end = blocks;
    walk.hostOffset = cpuPath;
    walk.begin = [&](unsigned long k) { return disturb.Select(k, partial); };
    walk.die = [&](unsigned long k, unsigned long*, unsigned long* dieBlocks) { return pages(k, dieBlocks); };
    walk.finish = [&](unsigned long) {
        if (partial) e.SetDutsState(0xFF);
    };
    return nandwalk::Run(e, walk);
}

}  // namespace

int StdNand::BlankCheck_Std()
{
    dbgprintf("StdNand::BlankCheck_Std()\n");
    DisturbLanes disturb(*this);
    const unsigned long n = m_bb_mgr_p->NumBlocksProgGet();
    const unsigned long words = m_PageWords;
    const hw::Reg16 gang = m_nand_api_p->m_pGangPort;
    SwitchToDie(0, nullptr);
    CELow();

    // Every page word by word through the compare.
    auto pages = [&](unsigned long k, unsigned long* dieBlocks) {
        for (unsigned long p = 0; p < m_PagesPerBlk; ++p) {
            const unsigned long addr = DeviceAddrCompute(k, p);
            if (LargePage()) {
                if (BlkAddSet(CMD_READ, false, k, dieBlocks, p, m_read_timeout, false) != 0) return 3;
                CmdCycle(CMD_READ_CONFIRM);
                if (BusyWait(static_cast<int>(m_read_timeout), DEV_OP_READ, static_cast<int>(addr), true) != 0)
                    return 3;
                CmdCycle(CMD_READ);
                Spin(10);
            } else if (BlkAddSet(CMD_READ, true, k, dieBlocks, p, m_read_timeout, false) != 0) {
                return 3;
            }
            CompareMaskSet(m_DefBBMarkCompMask);
            ComparePortSet(0xFFFF);
            for (unsigned long j = 0; j < words; ++j) {
                const unsigned short m = gang.Read();
                if (m != 0 && MisCompare(DEV_OP_BLANKCHECK, static_cast<unsigned char>(m), addr + j, 0xFFFF) == 0)
                    return 3;
            }
        }
        return 0;
    };
    int result = BlankCheckWalk(*this, n, disturb, true, pages);
    if (ResetDevice() != 0) result = 3;
    return result;
}

int StdNand::BlankCheck_SM()
{
    dbgprintf("StdNand::BlankCheck_SM()\n");
    const unsigned long n = m_bb_mgr_p->NumBlocksProgGet();
    DisturbLanes disturb(*this);
    const unsigned long pages = m_PagesPerBlk / m_VerifyStep;
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", static_cast<int>(pages));

    if (ResetDevice() != 0) return 3;
    if (Host()->SystemEventCheck() != 0) return 1;

    NANDHardwareAPI& api = *m_nand_api_p;
    auto prepare = [&] {
        CELow();
        api.SM_Clear();
        api.SM_SetSwitchMask(2, 1);
        CompareMaskSet(m_DefBBMarkCompMask);
    };
    prepare();
    // The expected page, all ones, goes into page RAM once for the whole walk.
    unsigned char* ones = static_cast<unsigned char*>(Host()->MemAlloc(m_PageBytes + 10));
    if (!ones) ExcErrorMsg(553, __LINE__, kSrc, "No Enough Memory!");
    std::memset(ones, 0xFF, m_PageBytes + 10);
    api.CopyData2BRAM(ones, false, m_PageBytes);
    Host()->MemFree(ones);
    prepare();

    // Whole pages compared in the FPGA; only the lane mask comes back.
    auto compare = [&](unsigned long k, unsigned long* dieBlocks) {
        for (unsigned long p = 0; p < pages; ++p) {
            unsigned long addr[5] = {};
            GenerateDevAddr(dieBlocks, p, addr);
            api.SM_SetNandAddr(addr, false);
            api.SM_DataCompareBuff8(m_PageWords, false, true);
            const unsigned char m = api.SM_VerData_GetResult();
            if (m == 0) continue;
            dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(k), static_cast<int>(p));
            if (MisCompare(DEV_OP_BLANKCHECK, m, DeviceAddrCompute(k, p), 0xFFFF) == 0) return 3;
        }
        return 0;
    };
    int result = BlankCheckWalk(*this, n, disturb, false, compare);
    api.SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = 3;
    return result;
}

// ----------------------------------------------------------- page helpers

unsigned char StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, const unsigned char** data)
{
    if (mode == BadBlockMgr::DATA_MODE_SHARED) return data[0] ? 0xFF : 0;
    int set = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (data[i]) ++set;
    if (set == 0) return 0;
    if (set == MAX_SOCKET_NUM) return 0xFF;
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    unsigned mask = active;
    bool cleared = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) && !data[i]) {
            mask &= ~(1u << i);
            cleared = true;
        }
    }
    return cleared ? static_cast<unsigned char>(mask) : 0xFF;
}

void StdNand::GenerateDevAddr(unsigned long* dieBlocks, unsigned long page, unsigned long* addrWords)
{
    if (m_AleStyle > 7) return;
    std::uint32_t rowBytes[3] = {0, 0, 0};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t row = static_cast<std::uint32_t>(dieBlocks[s] * m_PagesPerBlk + page);
        for (int b = 0; b < 3; ++b) rowBytes[b] |= ((row >> (8 * b)) & 0xFFu) << (8 * s);
    }
    if (m_AleStyle <= 1) {
        addrWords[0] = 0;
        addrWords[1] = rowBytes[0];
        addrWords[2] = rowBytes[1];
        addrWords[3] = rowBytes[2];
        addrWords[4] = 0;
    } else {
        addrWords[0] = 0;
        addrWords[1] = 0;
        addrWords[2] = rowBytes[0];
        addrWords[3] = rowBytes[1];
        addrWords[4] = rowBytes[2];
    }
}

// ----------------------------------------------------------------- protect

int StdNand::Protect()
{
    // NAND parts have no sector protection to set; the operation only leaves
    // the device on die 0.
    dbgprintf("StdNand::Protect()\n");
    SwitchToDie(0, nullptr);
    return 0;
}
