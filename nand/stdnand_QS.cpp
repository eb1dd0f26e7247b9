// Program and verify on the Quickstride path: the host streams the image
// into the board's mass-storage engine, which loads it in 512-byte sectors
// into the pin engine's page RAM, and the state machine programs or
// compares each page straight out of that RAM. The CPU only keeps the
// stream one page ahead of the device and still asks the scheme for every
// page, so that its mapping and data can be held against the stream.
//
// Page RAM (0x4800 bytes, wrap mode on during a pass):
//
//   stream:   | page p-1 (SM done) | page p (SM runs) | page p+1 (loading) |
//                                  ^ page-RAM offset  ^ ... consumed ... ^ loaded
//
// All offsets below are kept in one growing address space whose value
// modulo the page-RAM size is the RAM address.
#include <cstring>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"
#include "stdnand_Walk.h"

static const char* const kSrc = "nand\\stdnand_QS";

namespace {

constexpr std::uint64_t kSectorBytes = 512;
// The engine's page-count field holds 1 to 64 sectors per load.
constexpr std::uint64_t kMaxSectorsPerLoad = 64;
// The board fills one page-RAM half after every seek.
constexpr int kSeekFillBytes = 0x2000;
constexpr unsigned char kPseudoFill = 0xDE;
constexpr std::size_t kPseudoEdgeBytes = 8;

// Stream bookkeeping of one pass.
class QsStream {
public:
    QsStream(NANDHardwareAPI& api, std::uint64_t pageBytes) : m_api(api), m_page(pageBytes) {}

    void Start(int loaded, int consumed, unsigned long bramOffset)
    {
        m_loaded = static_cast<std::uint64_t>(loaded);
        m_consumed = static_cast<std::uint64_t>(consumed);
        m_offset = bramOffset;
        m_base = bramOffset;
    }

    // Claims the next page of the stream and loads what it needs.
    void Claim(const char* assertText)
    {
        m_consumed += m_page;
        TopUp(assertText);
    }
    // Claims up to the end of the page at the page-RAM offset; the stream
    // may already be one page ahead.
    void ClaimCurrent(const char* assertText)
    {
        if (m_consumed < m_offset + m_page) Claim(assertText);
    }

    // The state machine or the processor may only take a page once every
    // load into it has ended; only the newest load can still be running.
    void WaitForCurrentPage()
    {
        if (m_pending && m_lastLoadFrom < m_offset + m_page) {
            m_api.SD_MassStorageWaitDone();
            m_pending = false;
        }
    }

    void NextPage() { m_offset += m_page; }

    std::uint64_t Offset() const { return m_offset; }
    // RAM address of the page-RAM offset (the value keeps its alignment).
    unsigned long RamOffset() const
    {
        return static_cast<unsigned long>(m_offset % NANDHardwareAPI::QS_PAGE_RAM_SIZE);
    }
    // Pages of the pass already behind the page-RAM offset.
    std::uint64_t PagesDone() const { return (m_offset - m_base) / m_page; }
    bool LoadedAsClaimed() const { return m_loaded == m_consumed; }
    std::uint64_t Sectors() const { return m_sectors; }

private:
    void TopUp(const char* assertText)
    {
        if (m_consumed <= m_loaded) return;
        std::uint64_t n = (m_consumed - m_loaded + kSectorBytes - 1) / kSectorBytes;
        if (n < 1) ExcErrorMsg(32, __LINE__, kSrc, assertText);
        while (n > 0) {
            const std::uint64_t chunk = n < kMaxSectorsPerLoad ? n : kMaxSectorsPerLoad;
            m_api.SD_MassStorageWaitDone();
            m_api.SD_MassStorageLoad(static_cast<int>(chunk));
            m_lastLoadFrom = m_loaded;
            m_pending = true;
            m_loaded += chunk * kSectorBytes;
            m_sectors += chunk;
            n -= chunk;
        }
    }

    NANDHardwareAPI& m_api;
    const std::uint64_t m_page;
    std::uint64_t m_loaded = 0;
    std::uint64_t m_consumed = 0;
    std::uint64_t m_offset = 0;
    std::uint64_t m_base = 0;
    std::uint64_t m_sectors = 0;
    std::uint64_t m_lastLoadFrom = 0;
    bool m_pending = false;
};

// Byte offset of a page inside the image.
std::uint64_t ImagePageOffset(const StdNand& e, unsigned long block, unsigned long page)
{
    return (static_cast<std::uint64_t>(block) * e.m_PagesPerBlk + page) * e.m_PageBytes;
}

// Where a page of the image lies in the window's memory; null when the
// window does not hold the whole page.
unsigned char* WindowPage(const StdNand& e, const ImagePageInfo& window, unsigned long block, unsigned long page)
{
    const std::uint64_t at = ImagePageOffset(e, block, page);
    const std::uint64_t base = window.ImageOffset();
    if (!window.beg_data_p || at < base) return nullptr;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(window.beg_data_p);
    const std::uint64_t rel = at - base;
    if (window.last_data_p < begin || rel + e.m_PageBytes - 1 > window.last_data_p - begin) return nullptr;
    return window.beg_data_p + rel;
}

// One pass of the walk: what the page loop of a block needs to know and
// the failure rule of the pass.
class QsPass {
public:
    QsPass(StdNand& e, ImagePageInfo& window, AlgorithmTypes::DEV_OP_E op, bool firstPass, QsStream& stream)
        : m_e(e), m_api(*e.m_nand_api_p), m_window(window), m_op(op), m_firstPass(firstPass), m_stream(stream),
          m_failCode(op == AlgorithmTypes::DEV_OP_PROGRAM ? 6 : 11)
    {
    }

    int FailCode() const { return m_failCode; }
    bool FirstPassFailed() const { return m_firstPassFailed; }

    // The pages of block k on the dies in dieBlocks; 0 or the pass's
    // failure code.
    int Block(unsigned long k, unsigned long* dieBlocks);

private:
    // No socket is left: a first pass still streams the whole window and
    // fails at its end; any other pass stops here.
    int NoSocketLeft()
    {
        if (m_firstPass) {
            m_firstPassFailed = true;
            return 0;
        }
        return m_failCode;
    }
    // Reports failing lanes of a page to the host.
    int Report(unsigned long k, unsigned long p, unsigned mask, const char* trace)
    {
        dbgprintf(trace, static_cast<int>(k), static_cast<int>(p));
        const int left = m_e.Host()->DutFailReport(static_cast<int>(m_op), static_cast<unsigned char>(mask),
                                                   StdNand::DeviceAddrCompute(k, p), 0);
        return left == 0 ? NoSocketLeft() : 0;
    }
    // The result of the page the state machine ran last, if any; for a
    // program also the device's status of that page.
    int Collect(unsigned long k, const char* trace);
    // The scheme's data of page p: the stream carries the image unchanged,
    // so shared data must be the window's own bytes of the page, and
    // per-socket data is accepted only from a scheme that fills a window
    // itself.
    BadBlockMgr::DATA_MODE_E PageData(unsigned long k, unsigned long p, unsigned char** data);
    // A page with per-socket data, written or compared by the CPU.
    int CpuPage(unsigned long k, unsigned long* dieBlocks, unsigned long p, unsigned char** data,
                unsigned long words);
    // Pass or fail of a page the CPU has just programmed, on the lanes that
    // took it.
    int ProgramStatus(unsigned long k, unsigned long p, unsigned lanes);

    StdNand& m_e;
    NANDHardwareAPI& m_api;
    ImagePageInfo& m_window;
    const AlgorithmTypes::DEV_OP_E m_op;
    const bool m_firstPass;
    QsStream& m_stream;
    const int m_failCode;
    bool m_firstPassFailed = false;
    bool m_pending = false;          // a state-machine page waits for collection
    unsigned long m_pendingPage = 0;
};

int QsPass::Block(unsigned long k, unsigned long* dieBlocks)
{
    const unsigned long pages = m_e.m_PagesPerBlk;
    const char* const claimAssert = "assert failed: nNumPages_MS > 0";
    unsigned long excluded = 0;
    if (m_op == AlgorithmTypes::DEV_OP_VERIFY) {
        m_e.VerifyBudgetsLoad(k, true);
        excluded = m_e.m_PageWords - m_e.VerifyWordsGet(k, m_e.m_PageWords);
    }

    m_api.SM_SetSwitchMask(nandwalk::kQsBus.mux, nandwalk::kQsBus.inputSel);
    m_e.CompareMaskSet(m_e.DataCompareMask());
    bool half = false;
    m_pending = false;
    m_stream.Claim(claimAssert);

    int result = 0;
    for (unsigned long p = 0; p < pages && result == 0; ++p) {
        // The stream stays one page ahead of the device.
        if (p + 1 < pages) m_stream.Claim(claimAssert);
        const unsigned long words = m_e.m_bb_mgr_p->NumWordsProgPerPageGet(k, p);
        if (words != m_e.m_PageWords) ExcErrorMsg(553, __LINE__, kSrc, "QS des not support  partial page yet\n");
        unsigned char* data[StdNand::MAX_SOCKET_NUM] = {};
        const BadBlockMgr::DATA_MODE_E mode = PageData(k, p, data);

        unsigned long addr[5] = {};
        m_e.GenerateDevAddr(dieBlocks, p, addr);
        m_api.SM_SetNandAddr(addr, half);
        result = Collect(k, "Prog/Verify fail @ blk %d, page %d\n");
        if (result == 0) {
            if (mode == BadBlockMgr::DATA_MODE_SHARED) {
                m_stream.WaitForCurrentPage();
                m_api.QS_StartOp(m_op, words - excluded, m_stream.RamOffset(), true, m_firstPass, half);
                m_pending = true;
                m_pendingPage = p;
            } else {
                result = CpuPage(k, dieBlocks, p, data, words - excluded);
            }
        }
        m_stream.NextPage();
        half = !half;
    }
    if (result == 0) result = Collect(k, "Final Prog/Verify fail @ blk %d, page %d\n");
    m_api.SM_ResetSwitchMask();
    return result;
}

int QsPass::Collect(unsigned long k, const char* trace)
{
    if (!m_pending) return 0;
    m_pending = false;
    const unsigned char r = m_api.SM_VerData_GetResult();
    if (r == 0) {
        // A program the state machine did not read back passes or fails by
        // the device's status.
        if (m_op != AlgorithmTypes::DEV_OP_PROGRAM || m_e.m_bVerifyAfterProg) return 0;
        const int status = nandwalk::SmPageStatus(m_e, k, m_pendingPage, nandwalk::kQsBus);
        m_e.CompareMaskSet(m_e.DataCompareMask());
        return status == 0 ? 0 : NoSocketLeft();
    }
    unsigned mask;
    if (m_op == AlgorithmTypes::DEV_OP_VERIFY)
        mask = m_e.ProcessVerifyBitFail(k, m_pendingPage, r, nullptr);
    else
        // A lane time-out shows in both nibbles, a stuck state machine as
        // 0xFF: the lanes are bits 0-3 either way.
        mask = (r | (r >> 4)) & 0x0Fu;
    if (mask == 0) return 0;
    return Report(k, m_pendingPage, mask, trace);
}

BadBlockMgr::DATA_MODE_E QsPass::PageData(unsigned long k, unsigned long p, unsigned char** data)
{
    BadBlockMgr& scheme = *m_e.m_bb_mgr_p;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    scheme.PageDataGet(k, p, mode, data, m_window);
    if (mode == BadBlockMgr::DATA_MODE_SHARED) {
        const unsigned char* own = WindowPage(m_e, m_window, k, p);
        if (!own || data[0] != own) {
            dbgprintf("This special BBM might can't run with QS\n");
            ExcErrorMsg(553, __LINE__, kSrc, "buf_p != data_pp[0]");
        }
        return mode;
    }
    if (mode != BadBlockMgr::DATA_MODE_PER_SOCKET) ExcErrorMsg(553, __LINE__, kSrc, "Unexpected page data mode");

    ImagePageInfo test{};
    m_e.CreatePseudoImagePageInfo(test, static_cast<int>(k), static_cast<int>(p));
    BadBlockMgr::DATA_MODE_E testMode = BadBlockMgr::DATA_MODE_SHARED;
    unsigned char* testData[StdNand::MAX_SOCKET_NUM] = {};
    scheme.PageDataGet(k, p, testMode, testData, test);
    m_e.DestroyPseudoImagePageInfo(test);
    return mode;
}

int QsPass::CpuPage(unsigned long k, unsigned long* dieBlocks, unsigned long p, unsigned char** data,
                    unsigned long words)
{
    m_api.SM_ResetSwitchMask();
    int result = 0;
    // Lanes without data are out of the job for this page: a lane the CPU
    // wrote nothing for would otherwise take zeros.
    const unsigned char lanes =
        m_e.CheckDutlife(BadBlockMgr::DATA_MODE_PER_SOCKET, const_cast<const unsigned char**>(data));
    const bool partial = lanes != 0xFF;
    if (lanes != 0 && (!partial || m_e.SetDutsState(lanes))) {
        const unsigned taking = partial ? lanes : 0x0Fu;
        if (m_op == AlgorithmTypes::DEV_OP_PROGRAM) {
            const unsigned long polls = m_e.GetDevParms()->dwProgPolls;
            // This page's status is read here, not after the walk.
            m_e.m_bProgInFlight = false;
            // An address failure skips the page; its lanes are reported there.
            if (m_e.BlkAddSet(StdNand::CMD_PROGRAM, false, k, dieBlocks, p, polls, false) == 0) {
                m_e.PageProgramSet(data, words);
                m_e.CmdCycle(StdNand::CMD_PROGRAM_CONFIRM);
                StdNand::Spin(10);
                const int at = static_cast<int>(StdNand::DeviceAddrCompute(k, p));
                if (m_e.BusyWait(static_cast<int>(polls), AlgorithmTypes::DEV_OP_PROGRAM, at, true) != 0)
                    result = NoSocketLeft();
                else
                    result = ProgramStatus(k, p, taking);
            }
        } else if (m_e.PageReadSetup(k, dieBlocks, p) != 0) {
            result = NoSocketLeft();
        } else if (m_e.PageVerifySet(k, p, data, words) != 0) {
            result = NoSocketLeft();
        }
    }
    if (partial) m_e.SetDutsState(0xFF);
    m_api.SM_SetSwitchMask(nandwalk::kQsBus.mux, nandwalk::kQsBus.inputSel);
    m_e.CompareMaskSet(m_e.DataCompareMask());
    return result;
}

int QsPass::ProgramStatus(unsigned long k, unsigned long p, unsigned lanes)
{
    m_e.CmdCycle(StdNand::CMD_STATUS);
    nandwalk::StatusCompareSet(m_e);
    const unsigned mask = m_e.GangPort().Read() & lanes & 0x0Fu;
    m_e.CompareMaskSet(m_e.DataCompareMask());
    if (mask == 0) return 0;
    return Report(k, p, mask, "Prog/Verify fail @ blk %d, page %d\n");
}

}  // namespace

// ------------------------------------------------------------ the walk

int StdNand::PV_QS(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E op)
{
    if (op != DEV_OP_PROGRAM && op != DEV_OP_VERIFY) ExcErrorMsg(32, __LINE__, kSrc, nullptr);
    const char* const name = op == DEV_OP_PROGRAM ? "Program" : "Verify ";

    const unsigned long first = window.first_block;
    const unsigned long stop = first + window.num_blocks;
    const std::uint32_t* current = Host()->CurrentOpGet();
    const unsigned long limit = (current && current[0] == HOST_OP_VERIFY_JOB) ? m_bb_mgr_p->NumBlocksReadGet()
                                                                             : m_bb_mgr_p->NumBlocksProgGet();
    const unsigned long end = stop < limit ? stop : limit;
    dbgprintf("StdNand::PV_QS runs blk %d to %d\n", static_cast<int>(first), static_cast<int>(end) - 1);

    const std::uint64_t start = window.seek_pos != SEEK_POS_NONE ? window.seek_pos : window.ImageOffset();
    const bool firstPass = start != m_QSStreamPos;

    NANDHardwareAPI& api = *m_nand_api_p;
    QsStream stream(api, m_PageBytes);
    {
        int loaded = 0, consumed = 0, third = 0;
        unsigned long bramOffset = 0;
        QS_Seek(start, loaded, consumed, third, bramOffset);
        stream.Start(loaded, consumed, bramOffset);
    }
    QsPass pass(*this, window, op, firstPass, stream);
    // The mass-storage engine leaves wrap mode however the pass ends.
    auto engineIdle = [&api] {
        api.SD_MassStorageWaitDone();
        api.QS_MassStorageSetAddrWrapMode(0);
        api.SD_MassStorageSetNumPages(16);
        api.SM_ResetSwitchMask();
    };
    if (ResetDevice() != 0) {
        engineIdle();
        return pass.FailCode();
    }
    CELow();
    if (Host()->SystemEventCheck() != 0) {
        engineIdle();
        return 1;
    }
    if (first < end)
        dbgprintf("StdNand::%s_QS() blk %d to %d\n", name, static_cast<int>(first), static_cast<int>(end) - 1);
    api.SM_Clear();
    // The state machine reads each programmed page back when the job
    // verifies while programming, as on the page-buffer path.
    if (op == DEV_OP_PROGRAM) api.SM_SetInterleavedVerify(m_bVerifyAfterProg);
    m_bProgInFlight = false;

    int result = 0;
    const unsigned long pages = m_PagesPerBlk;
    const unsigned long dies = DieCount();
    const std::uint64_t blockBytes = static_cast<std::uint64_t>(pages) * m_PageBytes;
    for (unsigned long k = first; k < end && result == 0; ++k) {
        if (Host()->SystemEventCheck() != 0) {
            result = 1;
            break;
        }
        const std::uint64_t blockEnd = stream.Offset() + blockBytes;
        if (Host()->BlockSelectGet(1, k)) {
            unsigned long phys[MAX_SOCKET_NUM];
            unsigned long dieBlocks[MAX_SOCKET_NUM];
            unsigned long dieIndex[MAX_SOCKET_NUM];
            BlockNumTranslate(k, phys, dieBlocks, dieIndex);
            for (unsigned long d = 0; d < dies && result == 0 && stream.Offset() < blockEnd; ++d) {
                if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
                result = pass.Block(k, dieBlocks);
            }
        }
        // A block the walk did not take still passes through the stream,
        // or every later block would get the data of the one before it.
        while (result == 0 && stream.Offset() < blockEnd) {
            stream.ClaimCurrent("assert failed: nNumPages_MS > 0");
            stream.NextPage();
        }
    }

    // First-pass completion: the rest of the window goes through page RAM
    // as well, each page copied to its own place in the window, so that the
    // host can check the whole streamed image.
    const std::uint64_t windowPages = static_cast<std::uint64_t>(window.num_blocks) * pages;
    if (firstPass && stream.PagesDone() < windowPages) {
        const unsigned long stopBlock = first + static_cast<unsigned long>(stream.PagesDone() / pages);
        dbgprintf("StdNand::%s_QS() blk %d to %d - Calc CRC\n", name, static_cast<int>(stopBlock),
                  static_cast<int>(stop) - 1);
        while (stream.PagesDone() < windowPages) {
            const std::uint64_t i = stream.PagesDone();
            const unsigned long k = first + static_cast<unsigned long>(i / pages);
            const unsigned long p = static_cast<unsigned long>(i % pages);
            unsigned char* dst = WindowPage(*this, window, k, p);
            if (!dst) ExcErrorMsg(40, __LINE__, kSrc, nullptr);
            stream.ClaimCurrent("assert failed: nNumPages_MS>0");
            stream.WaitForCurrentPage();
            api.QS_CopyBRAMBuffer(dst, m_PageBytes, stream.RamOffset(), true);
            stream.NextPage();
            if (stream.PagesDone() % pages == 0 && !stream.LoadedAsClaimed())
                ExcErrorMsg(32, __LINE__, kSrc, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
        }
    }

    engineIdle();
    m_QSStreamPos = start;
    if (stream.Sectors() > 0) {
        std::uint64_t state = 1;
        std::uint64_t position = start + stream.Sectors() * kSectorBytes;
        std::uint64_t third = 0;
        Host()->MassStorageCtrl(2, state, position, third);
    }

    if (result == 0 && pass.FirstPassFailed()) result = pass.FailCode();
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = pass.FailCode();
    return result;
}

// -------------------------------------------------------------- seek

int StdNand::QS_Seek(std::uint64_t position, int& loaded, int& consumed, int& third, unsigned long& bramOffset)
{
    (void)third;
    NANDHardwareAPI& api = *m_nand_api_p;
    api.SD_MassStorageWaitDone();
    std::uint64_t state = 0, current = 0, other = 0;
    Host()->MassStorageCtrl(1, state, current, other);
    if (state != 1) ExcErrorMsg(552, __LINE__, kSrc, nullptr);
    if (current != position) {
        dbgprintf("StdNand::PV_QS: runnning Seek\n");
        std::uint64_t s = 1, pos = position, zero = 0;
        if (Host()->MassStorageCtrl(3, s, pos, zero) == 0) ExcErrorMsg(689, __LINE__, kSrc, nullptr);
    }
    loaded = kSeekFillBytes;
    consumed = 0;
    bramOffset = 0;
    if (api.QS_MassStorageGetCurrentBRAMBuffer() == 1) {
        loaded += kSeekFillBytes;
        consumed += kSeekFillBytes;
        bramOffset += kSeekFillBytes;
    }
    api.SD_MassStorageWaitDone();
    api.QS_MassStorageSetAddrWrapMode(1);
    api.QS_MassStorageSetBRAMAddr(static_cast<unsigned long>(loaded));
    return 1;
}

// ----------------------------------------------- one-page test window

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& window, int block, int page)
{
    auto* buf = static_cast<unsigned char*>(Host()->MemAlloc(m_PageBytes));
    if (!buf) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: impi.beg_data_p != NULL");
    std::memset(buf, kPseudoFill, m_PageBytes);
    const std::uint64_t offset =
        ImagePageOffset(*this, static_cast<unsigned long>(block), static_cast<unsigned long>(page));
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, static_cast<unsigned>(offset & 0xFFFFFFFFu));
    window.beg_data_p = buf;
    window.last_data_p = reinterpret_cast<std::uintptr_t>(buf) + m_PageBytes - 1;
    window.img_offset_lo = static_cast<std::uint32_t>(offset);
    window.img_offset_hi = static_cast<std::uint32_t>(offset >> 32);
    window.first_block = static_cast<std::uint32_t>(block);
    window.num_blocks = 1;
    window.flag0 = 0;
    window.flag1 = 1;
    window.flag2 = 1;
    window.flag3 = 1;
    window.flag4 = 0;
    window.img_kind = IMG_KIND_ENGINE;
    window.seek_pos = offset;
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& window)
{
    unsigned char* buf = window.beg_data_p;
    bool unfilled = false;
    if (buf) {
        // The scheme must have written the page itself: its fill pattern
        // left at either end means it took the data from elsewhere.
        const std::size_t bytes = m_PageBytes;
        std::size_t lead = 0;
        while (lead < bytes && buf[lead] == kPseudoFill) ++lead;
        std::size_t trail = 0;
        while (trail < bytes && buf[bytes - 1 - trail] == kPseudoFill) ++trail;
        unfilled = lead >= kPseudoEdgeBytes || trail > kPseudoEdgeBytes;
        Host()->MemFree(buf);
    }
    window.beg_data_p = nullptr;
    window.last_data_p = 0;
    if (unfilled) ExcErrorMsg(552, __LINE__, kSrc, "QS not compatible with this BBM\n");
}
