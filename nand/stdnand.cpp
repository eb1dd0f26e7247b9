// The NAND engine object: factories, constructors, the per-job set-up from
// the host's settings, the destructor and the small interface queries.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"

// Builds the engine object in a memory pool, prepares it for each job from the host's settings,
// and tears it down. The factories reserve a pool block and run one of three constructors, which
// share ClearMembers, TakeGeometry and CtorInit. Initialize then creates the hardware-access
// object and the bad-block scheme and fills the job's members in a fixed order, as later steps use
// what earlier ones set. Failures are raised through ExcErrorMsg or Raise. The destructor releases
// the scheme, the hardware object, the host buffers and the shared arrays in that order.
static const char* const kSrc = "nand\\stdnand";

// Belongs to the module, not to one object: InitQuickstrideAndIDs sets it without clearing it, and
// IsSupported reads it.
bool bDisable_QS = false;
// One code for each spare word of a 16-bit small page, closed by the end code 15. By default word
// 0 carries code 2 and the list ends at entry 6; InitSettingsGeometry rewrites the table when a
// mark position or mask is set.
unsigned short default_BBmark_16bitsmallpage[33] = {2, 0, 0, 0, 0, 0, 15};

namespace {

// Socket adapters whose FPGA runs the chip enables itself ("NAND mode").
constexpr std::uint32_t kNandModeAdapters[24] = {
    401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412,
    413, 414, 415, 416, 417, 418, 419, 420, 421, 422, 423, 424,
};

constexpr std::uint32_t kAdapterK412 = 412;
constexpr std::uint32_t kPinSE_K412 = 0xA9;
constexpr const char* kBBTypeSetting = "Bad block handling type";

// Cuts to 32 bits before widening, so the result is the same on a host whose unsigned long has 64
// bits.
std::uint64_t Low32(unsigned long v) { return static_cast<std::uint32_t>(v); }

// The pool block of a factory goes back when the constructor raises.
template <typename Build>
StdNand* BuildInPool(Build build)
{
    void* block = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    // An exhausted pool gives a null pointer, not an exception, so callers of the factories must
    // test the result.
    if (!block) return nullptr;
    try {
        return build(block);
    } catch (...) {
        // Placement new releases no storage of its own when a constructor throws. The exception
        // then travels on unchanged.
        LM_Phapi::AlignedBufFree(block);
        throw;
    }
}

}  // namespace

// Rounds up to whole 512-byte units: 2048 bytes give 4, 2112 give 5 and 0 gives 0.
int GetNum512bPages(int bytes)
{
    return bytes / 512 + ((bytes % 512) ? 1 : 0);
}

void _FLUSH_CACHE(unsigned long addr, unsigned long len)
{
    // This machine has no data cache to flush between the CPU and the
    // board, so the cache-line walk has nothing to do; the line size rule
    // is kept for the record of the controller's cores.
    (void)addr;
    (void)len;
}

// ---------------------------------------------------------------- factories

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParams* nand, bool use8BitBBMark)
{
    return BuildInPool([&](void* b) {
        return new (b) StdNand(parms, pins, sectors, nand, use8BitBBMark);
    });
}

// This form has neither OTP record nor die table. Without a die table InitTablesAndDies accepts
// only a single die.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* nand, unsigned long die1, unsigned long die2,
                            unsigned long die3, unsigned long die4, unsigned long die5,
                            bool use8BitBBMark)
{
    return BuildInPool([&](void* b) {
        return new (b) StdNand(parms, pins, sectors, nand, nullptr, nullptr, die1, die2, die3,
                               die4, die5, use8BitBBMark);
    });
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* nand, NAND_OTP_Info* otp, unsigned long die1,
                            unsigned long die2, unsigned long die3, unsigned long die4,
                            unsigned long die5, bool use8BitBBMark)
{
    return BuildInPool([&](void* b) {
        return new (b) StdNand(parms, pins, sectors, nand, otp, nullptr, die1, die2, die3, die4,
                               die5, use8BitBBMark);
    });
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies,
                            unsigned long die1, unsigned long die2, unsigned long die3,
                            unsigned long die4, unsigned long die5, bool use8BitBBMark)
{
    return BuildInPool([&](void* b) {
        return new (b) StdNand(parms, pins, sectors, nand, otp, dies, die1, die2, die3, die4,
                               die5, use8BitBBMark);
    });
}

// The 64-bit form: die values keep their full width, sector groups replace the sector list, and
// the caller chooses the algorithm type.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                            unsigned long long die1, unsigned long long die2,
                            unsigned long long die3, unsigned long long die4,
                            unsigned long long die5, bool use8BitBBMark)
{
    return BuildInPool([&](void* b) {
        return new (b) StdNand(parms, pins, groups, nand, otp, dies, parms64, type, die1, die2,
                               die3, die4, die5, use8BitBBMark);
    });
}

// The storage comes from the aligned pool, so a delete expression has to give it back there and
// not to the global heap.
void StdNand::operator delete(void* block)
{
    if (block) LM_Phapi::AlignedBufFree(block);
}

// ------------------------------------------------------------- constructors

namespace {

// Member defaults every constructor starts from; the constructors then fill
// what their form gives.
void ClearMembers(StdNand& e)
{
    // Pointers must start as null, because Initialize and the destructor test them to decide what
    // to create and what to release.
    e.m_bb_mgr_p = nullptr;
    e.m_nand_api_p = nullptr;
    e.m_AleStyle = 0;
    e.m_DevBlocks = e.m_ImgBlocks = e.m_BlkBadMax = 0;
    e.m_DieStartAddr = e.m_DieImgStartAddr = e.m_DevMaxImgSize = 0;
    e.m_DieEndAddr = e.m_DieImgEndAddr = e.m_HostBlockOffset = 0;
    e.m_QSStreamPos = ~static_cast<std::uint64_t>(0);
    e.m_otp_info_p = nullptr;
    e.m_PagesPerBlk = e.m_MainWords = e.m_SpareWords = e.m_PageWords = e.m_PageBytes = 0;
    e.m_read_timeout = e.m_busy_timeout = e.m_WaitStates = 0;
    e.m_ErrBitsPerPage = e.m_ErrBitsPerPageSetting = 0;
    for (auto& b : e.m_ErrBitsLeftInBlk) b = 0xFFFFFFFFu;
    e.m_pinCE = e.m_pinWE = e.m_pinOE = e.m_pinALE = e.m_pinCLE = e.m_pinSE =
        static_cast<PIN_NAME_E>(0);
    e.m_BBTypeSettingName = nullptr;
    e.m_DefBBMarkCompMask = e.m_ReadyBitMask = 0;
    e.m_DataWidth = 8;
    e.m_BadBlkmarkOffset = 0;
    e.m_BBMarkCompMask = 0;
    e.m_VerifyStep = 1;
    e.m_bUse8BitBadBlockMarking = e.m_bNandModeAdapter = false;
    e.m_bCheckBBMarkInData = true;
    e.m_bInitialized = e.m_bVerifyAfterProg = false;
    e.m_bResetBeforeProgram = e.m_bResetBeforeRead = false;
    e.m_bForceOTPBlankCheck = e.m_bReadDone = e.m_bImageBBMarksChecked = false;
    e.m_PrimaryBadBlockInfo_p = e.m_SecondaryBadBlockInfo_p = nullptr;
    for (auto& r : e.m_pDutDataReg) r = 0;
    e.m_MarkBadMode = 2;
    e.m_pNumBlocksToMark = nullptr;
    e.m_pBlocksToMark = nullptr;
    e.m_pMarkPageBuf = nullptr;
    e.m_NumMarkPages = 0;
    e.m_InitialBadBlockInfo_p = nullptr;
    e.m_SuspendedDutMask = 0;
    e.m_die_info_p = nullptr;
    e.m_FirstCallFlags = 0xFF;
    e.m_BBHandlingType = 0;
    e.m_bFill00InitialBB = false;
    e.m_pPageFreeStatus = nullptr;
    e.m_pBlockLastFreeSpaceBgnPage = nullptr;
    e.m_bSkipFreePages = e.m_bSkipLastFreeSpace = false;
    e.m_uSdelayBusyPoll = 0;
    e.m_BBMarkStyle = e.m_BBDetection = 0;
    e.m_pPreProgFlags = nullptr;
    e.m_ChipECCState = 0xF0;
    e.m_bHardwareECC = e.m_bNoSafetyIDCheck = false;
    e.m_NumExtraIDs = 0;
    for (auto& id : e.m_ExtraID) id = 0xFFFF;
    e.m_CurrentCE = 0;
    e.m_bOwnDieInfo = false;
    e.m_BBMarkPagesCount = -1;
    e.m_SchemeID = 0;
    e.m_DefaultDie = {};
    e.m_DefBadBlkmarkOffset = 0;
    e.m_bMarkPosSetting = false;
}

void TakeGeometry(StdNand& e, const StdNandParamsPins* p)
{
    // Page sizes are not copied here: CtorInit derives them from the main and spare words, so it
    // has to run after this function.
    e.m_AleStyle = p->dwAleStyle;
    e.m_DevBlocks = p->dwBlocks;
    e.m_ImgBlocks = p->dwImgBlocks;
    e.m_BlkBadMax = p->dwMaxBadBlocks;
    e.m_HostBlockOffset = p->dwHostBlockOffset;
    e.m_PagesPerBlk = p->dwPagesPerBlk;
    e.m_MainWords = p->dwMainWords;
    e.m_SpareWords = p->dwSpareWords;
    e.m_read_timeout = p->dwReadTimeout;
    e.m_busy_timeout = p->dwBusyTimeout;
    e.m_WaitStates = p->ucWaitStates;
    e.m_pinCE = static_cast<PIN_NAME_E>(p->dwPinCE);
    e.m_pinWE = static_cast<PIN_NAME_E>(p->dwPinWE);
    e.m_pinOE = static_cast<PIN_NAME_E>(p->dwPinOE);
    e.m_pinALE = static_cast<PIN_NAME_E>(p->dwPinALE);
    e.m_pinCLE = static_cast<PIN_NAME_E>(p->dwPinCLE);
    e.m_pinSE = static_cast<PIN_NAME_E>(p->dwPinSE);
    e.m_BBTypeSettingName = p->pszBBTypeSetting;
}

// The five multi-die values of a constructor, in argument order.
struct DieWindow {
    // Filled by position from die1 to die5, so a change in the order of these fields would
    // silently swap the values.
    std::uint64_t startAddr, imgStartAddr, endAddr, imgEndAddr, maxImgSize;
};

// What the constructors that take a pin record share once their own
// members are set: the record, the multi-die values, the OTP and die
// records, the construction tail and the adapter check.
void BuildFromPinRecord(StdNand& e, const DEVPARMS* parms, const StdNandParamsPins* nand, NAND_OTP_Info* otp,
                        NandDieInfo* dies, const DieWindow& w, bool use8BitBBMark)
{
    // Must come first, since it would wipe whatever was set before. The algorithm type, the sector
    // groups and the 64-bit parameters, which the constructors set ahead of this call, are not
    // among the members it clears.
    ClearMembers(e);
    if (nand) TakeGeometry(e, nand);
    e.m_DieStartAddr = w.startAddr;
    e.m_DieImgStartAddr = w.imgStartAddr;
    e.m_DieEndAddr = w.endAddr;
    e.m_DieImgEndAddr = w.imgEndAddr;
    e.m_DevMaxImgSize = w.maxImgSize;
    e.m_otp_info_p = otp;
    e.m_die_info_p = dies;
    e.m_DataWidth = parms ? parms->ucDataWidth : 8;
    e.m_bUse8BitBadBlockMarking = use8BitBBMark;
    // Runs after the members above are filled, as it reads the data width, the marking mode, the
    // word counts and the chip-enable pin.
    e.CtorInit();
    // The required pin 0xA9 is 169 in decimal, the same number the constructor without a pin
    // record assigns.
    if (parms && parms->dwAdapter == kAdapterK412 && e.m_pinSE != kPinSE_K412)
        ExcErrorMsg(552, __LINE__, kSrc, "m_pinSE must be A9 on adapter K412");
}

}  // namespace

// Widens the short parameter record to the full one and supplies fixed pin numbers. It is accepted
// only on adapters in the NAND-mode list.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand,
                 bool use8BitBBMark)
    : FlashAlg64(parms, pins, sectors)
{
    m_dwAlgoType = ALGO_TYPE_NAND;
    ClearMembers(*this);
    // Zeroed so that fields the short record lacks, such as wait states, host block offset and the
    // scheme's setting name, have a defined value.
    StdNandParamsPins full = {};
    if (nand) {
        full.dwBlocks = nand->dwBlocks;
        full.dwImgBlocks = nand->dwImgBlocks;
        full.dwPagesPerBlk = nand->dwPagesPerBlk;
        full.dwMaxBadBlocks = nand->dwMaxBadBlocks;
        full.dwMainWords = nand->dwMainWords;
        full.dwSpareWords = nand->dwSpareWords;
        full.dwAleStyle = nand->dwAleStyle;
        full.dwReadTimeout = nand->dwReadTimeout;
        full.dwBusyTimeout = nand->dwBusyTimeout;
    }
    // Set before CtorInit, which copies the chip-enable pin into m_CurrentCE.
    full.dwPinCE = 8;
    TakeGeometry(*this, &full);
    m_DataWidth = parms ? parms->ucDataWidth : 8;
    m_bUse8BitBadBlockMarking = use8BitBBMark;
    CtorInit();
    // The flag is worked out inside CtorInit from the adapter number, so it can't be tested any
    // earlier. Without device parameters it stays false.
    if (!m_bNandModeAdapter)
        ExcErrorMsg(552, __LINE__, kSrc, "Obsolete ctor used; please use Parameterset with Pins");
    // These pins replace the zeros that TakeGeometry took from the short record; the chip enable
    // keeps its 8.
    m_pinWE = static_cast<PIN_NAME_E>(166);
    m_pinOE = static_cast<PIN_NAME_E>(167);
    m_pinALE = static_cast<PIN_NAME_E>(165);
    m_pinCLE = static_cast<PIN_NAME_E>(164);
    m_pinSE = static_cast<PIN_NAME_E>(169);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                 NAND_OTP_Info* otp, NandDieInfo* dies, unsigned long die1, unsigned long die2,
                 unsigned long die3, unsigned long die4, unsigned long die5, bool use8BitBBMark)
    : FlashAlg64(parms, pins, sectors)
{
    m_dwAlgoType = ALGO_TYPE_NAND;
    // The 32-bit forms fill the low half of each multi-die value.
    BuildFromPinRecord(*this, parms, nand, otp, dies, {Low32(die1), Low32(die2), Low32(die3), Low32(die4), Low32(die5)},
                       use8BitBBMark);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
                 NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                 AlgorithmTypes::ALGO_TYPE_E type, unsigned long long die1,
                 unsigned long long die2, unsigned long long die3, unsigned long long die4,
                 unsigned long long die5, bool use8BitBBMark)
    : FlashAlg64(parms, pins, nullptr)
{
    // The base class gets no sector list in this form; the groups are stored here instead.
    m_dwAlgoType = type;
    m_pSectorGroups = groups;
    m_pDevParms64 = parms64;
    BuildFromPinRecord(*this, parms, nand, otp, dies, {die1, die2, die3, die4, die5}, use8BitBBMark);
}

// The common tail of the constructors. It works out the default mark position and mask, the reset
// flags and the adapter mode, reserves the per-socket arrays and derives the page sizes.
void StdNand::CtorInit()
{
    dbgprintf("StdNand CtorInit\n");
    MarkPoolObject();
    m_BBHandlingType = 0;
    m_bFill00InitialBB = false;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_BBMarkStyle = m_BBDetection = 0;
    m_pPreProgFlags = nullptr;
    m_ChipECCState = 0xF0;
    m_bNoSafetyIDCheck = false;

    const DEVPARMS* d = m_pDevParms;
    const std::uint32_t pos = d ? d->dwBBMarkPos : 0;
    const bool bus8 = m_DataWidth == 8;
    // Bit 15 says that the device gives its own mark position, which the low 15 bits hold: 0x8006
    // means offset 6. The bit is needed because offset 0 is a valid position.
    if (pos & 0x8000u) {
        m_BadBlkmarkOffset = pos & 0x7FFFu;
        m_DefBBMarkCompMask = bus8 ? 0xFF00 : 0x0000;
    } else if (bus8) {
        // Without a given position the offset is 5 on an 8-bit bus, 2 on a wider bus with 8-bit
        // marking, and 0 on a wider bus otherwise.
        m_BadBlkmarkOffset = 5;
        m_DefBBMarkCompMask = 0xFF00;
    } else if (m_bUse8BitBadBlockMarking) {
        m_BadBlkmarkOffset = 2;
        m_DefBBMarkCompMask = 0;
    } else {
        m_BadBlkmarkOffset = 0;
        m_DefBBMarkCompMask = 0;
    }
    // Kept apart because a setting or a scheme may later replace the working offset; InitScheme
    // returns to this value when it drops a scheme.
    m_DefBadBlkmarkOffset = m_BadBlkmarkOffset;
    m_BBMarkCompMask = m_DefBBMarkCompMask;

    const std::uint32_t reset = d ? d->dwResetFlags : 0;
    m_bResetBeforeProgram = (reset & RESET_BEFORE_PROG) != 0;
    m_bResetBeforeRead = (reset & RESET_BEFORE_READ) != 0;

    m_bNandModeAdapter = false;
    if (d)
        for (std::uint32_t a : kNandModeAdapters)
            if (a == d->dwAdapter) m_bNandModeAdapter = true;

    m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = nullptr;
    m_ErrBitsPerPage = m_ErrBitsPerPageSetting = 0;

    m_pNumBlocksToMark = static_cast<int*>(heap_alloc_shared_mem(sizeof(int) * MAX_SOCKET_NUM));
    m_pBlocksToMark = static_cast<unsigned long**>(
        heap_alloc_shared_mem(sizeof(unsigned long*) * MAX_SOCKET_NUM));
    if (!m_pNumBlocksToMark || !m_pBlocksToMark)
        ExcErrorMsg(553, __LINE__, kSrc, "No enough memory m_pBlocksToMark");
    // Each socket starts with a count of 0 and no list, so the arrays can be read before a block
    // has been entered.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_pNumBlocksToMark[i] = 0;
        m_pBlocksToMark[i] = nullptr;
    }

    // Words are bus units: 1024 + 32 words on a 16-bit bus make 1056 words or 2112 bytes.
    m_PageWords = m_MainWords + m_SpareWords;
    m_PageBytes = m_PageWords * (m_DataWidth / 8u);
    m_bReadDone = false;
    m_InitialBadBlockInfo_p = nullptr;
    m_uSdelayBusyPoll = 0;
    m_NumExtraIDs = 0;
    m_CurrentCE = static_cast<std::uint32_t>(m_pinCE);
}

StdNand::~StdNand()
{
    dbgprintf("StdNand dtor\n");
    // The pool gives blocks back newest first: the scheme was built after
    // the hardware-access object, so it goes first.
    if (m_bb_mgr_p) {
        // The global pointer is cleared only if it refers to this object's scheme; one registered
        // by another engine stays in place.
        if (LM_Phapi::m_BBMgr_p == m_bb_mgr_p) LM_Phapi::m_BBMgr_p = nullptr;
        m_bb_mgr_p->DeleteObj();
        m_bb_mgr_p = nullptr;
    }
    if (m_nand_api_p) {
        m_nand_api_p->DeleteObj();
        m_nand_api_p = nullptr;
    }
    // These buffers came from the host's allocator and can go back only through the host.
    if (Host()) {
        HostFree(m_PrimaryBadBlockInfo_p);
        HostFree(m_SecondaryBadBlockInfo_p);
        HostFree(m_pMarkPageBuf);
        HostFree(m_pPageFreeStatus);
        HostFree(m_pBlockLastFreeSpaceBgnPage);
        HostFree(m_pPreProgFlags);
        HostFree(m_InitialBadBlockInfo_p);
    }
    // The OTP record was handed in by the caller, so the pointer is dropped and the record is not
    // freed.
    m_otp_info_p = nullptr;
    if (m_pBlocksToMark) heap_free_shared_mem(m_pBlocksToMark);
    if (m_pNumBlocksToMark) heap_free_shared_mem(m_pNumBlocksToMark);
    m_pBlocksToMark = nullptr;
    m_pNumBlocksToMark = nullptr;
}

// ---------------------------------------------------------------- helpers

bool StdNand::SettingGet(const char* name, unsigned long* value)
{
    // The result tells whether the setting is present. Callers must test it before they use the
    // value, since the variable is shared between settings and may still hold an earlier one.
    return Host()->SettingValueGet(name, value) != 0;
}

// Formats into a fixed buffer; text beyond 255 characters is cut off, not written past the end.
void StdNand::LogPost(const char* fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    Host()->EvtLogPost(text);
}

void StdNand::Raise(int code, int line, const char* text)
{
    ExcErrorMsg(code, line, kSrc, text);
}

void StdNand::Spin(int n)
{
    // The volatile store keeps the compiler from removing the loop. The delay depends on the CPU's
    // speed, and a count of 0 or less gives none.
    volatile int sink = 0;
    for (int i = 0; i < n; ++i) sink = i;
    (void)sink;
}

unsigned long StdNand::DieCount() const
{
    // The flag field holds the number of dies less one, so 0 means one die and 1 means two.
    return ((m_pDevParms->dwAlgoFlags & DIES_MINUS_ONE_MASK) >> 8) + 1;
}

bool StdNand::LargePage() const
{
    return (m_pDevParms->dwPageFlags & (LARGE_PAGE | IRQ_OFF_BURST)) != 0;
}

// ---------------------------------------------------------------- Initialize

int StdNand::Initialize()
{
    // Can run again on the same object. Bad-block tables and the hardware object are created once
    // and kept, while the settings are read anew each time.
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    FlashProgAPI* host = Host();
    if (!host) ExcErrorMsg(553, __LINE__, kSrc, "Initialization failed");

    if (!m_PrimaryBadBlockInfo_p) {
        // One byte per device block. The table is zeroed only when it is created, so a later call
        // keeps what was recorded.
        m_PrimaryBadBlockInfo_p = static_cast<std::uint8_t*>(host->MemAlloc(m_DevBlocks));
        if (!m_PrimaryBadBlockInfo_p)
            Raise(553, __LINE__, "No enough memory m_PrimaryBadBlockInfo_p");
        std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    }
    if (!m_SecondaryBadBlockInfo_p) {
        m_SecondaryBadBlockInfo_p = static_cast<std::uint8_t*>(host->MemAlloc(m_DevBlocks));
        if (!m_SecondaryBadBlockInfo_p)
            Raise(553, __LINE__, "No enough memory m_SecondaryBadBlockInfo_p");
        std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    }

    HXAlgorithm::Initialize();

    if (!m_nand_api_p) m_nand_api_p = NANDHardwareAPI::CreateObj();
    // Called for each job, even when the object already exists; a non-zero result stops the
    // set-up.
    if (m_nand_api_p->Initialize(host, m_bNandModeAdapter) != 0)
        Raise(552, __LINE__, "NandAPI initialize failed");

    // The order matters: the scheme takes the bad-block maximum found here, the job settings and
    // die tables query the scheme, and the Quickstride decision needs the skip flags from the job
    // settings.
    InitSettingsGeometry();
    InitScheme();
    InitSettingsJob();
    InitTablesAndDies();
    InitQuickstrideAndIDs();
    return 0;
}

// Steps up to the pins: bad-block maximum, mark position and mask, busy-poll
// delay, the state machine's parameters.
void StdNand::InitSettingsGeometry()
{
    unsigned long v = 0;
    // A value equal to or above the number of device blocks is ignored, and the maximum already
    // held stays.
    if (SettingGet("BB: max allowed", &v) && v < m_DevBlocks) m_BlkBadMax = v;

    const bool bus16 = m_DataWidth > 8;
    const bool smallPage16 = m_DataWidth == 16 && m_MainWords < 1024;
    m_bMarkPosSetting = false;
    // The position counts words within the spare area; one at or past its end is ignored and the
    // current offset remains.
    if (SettingGet("BB: mark position", &v) && v < m_SpareWords) {
        if (smallPage16) {
            // The array holds codes for spare words 0 to 31 and the end code
            // in entry 32; a mark beyond it cannot be described.
            if (v > 31) Raise(553, __LINE__, "Unexpected setting for BB: mark position");
            // The whole table is rebuilt for a single mark. Position 5 leaves code 2 in entry 5,
            // zeros in the other word entries and the end code in entry 32.
            for (int i = 0; i < 32; ++i) default_BBmark_16bitsmallpage[i] = 0;
            default_BBmark_16bitsmallpage[32] = 15;
            default_BBmark_16bitsmallpage[v] = 2;
        }
        m_BadBlkmarkOffset = v;
        // Tells InitScheme not to go back to the default offset when it replaces a scheme.
        m_bMarkPosSetting = true;
    }

    // Starts again from the default so that a mask from an earlier job does not carry over.
    m_BBMarkCompMask = m_DefBBMarkCompMask;
    // The mask setting counts only on a bus wider than 8 bits without 8-bit marking, and 0xFFFF
    // leaves the default in force.
    if (SettingGet("BB: mark mask", &v) && v != 0xFFFF && bus16 && !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = static_cast<std::uint16_t>(v);
        if (smallPage16) {
            // Each of three masks has its own pair of codes: 1 and 2 for 0, 3 and 4 for 0xFF00, 5
            // and 6 for 0x00FF. Another mask gives 0 here and leaves the table alone.
            const int whole = m_BBMarkCompMask == 0 ? 1 : m_BBMarkCompMask == 0xFF00 ? 3
                            : m_BBMarkCompMask == 0x00FF ? 5 : 0;
            if (whole) {
                for (int i = 0; i < 32; ++i) {
                    unsigned short& c = default_BBmark_16bitsmallpage[i];
                    // Only the pair changes, not the place within it: with mask 0xFF00 a code 2
                    // becomes 4 and a code 1 becomes 3. Entries of 0 and the end code are not
                    // touched.
                    if (c == 2 || c == 4 || c == 6)
                        c = static_cast<unsigned short>(whole + 1);
                    else if (c == 1 || c == 3 || c == 5)
                        c = static_cast<unsigned short>(whole);
                }
            }
        }
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n",
              static_cast<int>(m_BlkBadMax), static_cast<int>(m_BadBlkmarkOffset),
              static_cast<unsigned>(m_BBMarkCompMask));

    const unsigned n = (m_pDevParms->dwResetFlags & BUSY_POLL_DELAY_MASK) >> 8;
    // The delay grows with the field as 50 times (2^n - 1) microseconds: 1 gives 50, 2 gives 150
    // and 3 gives 350.
    m_uSdelayBusyPoll = n == 0 ? 0 : 50u * ((1u << n) - 1u);
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));

    DriverSetUp();
}

// The job's scheme. A scheme built for another "Bad block handling type"
// is not used for this job: it is released and the one asked for is built.
void StdNand::InitScheme()
{
    BadBlockMgr::GetAllBBSchemes();

    // A device may name its own setting for the scheme; the common name is used when it has none.
    const char* name = m_BBTypeSettingName ? m_BBTypeSettingName : kBBTypeSetting;
    unsigned long id = 0;
    const bool present = SettingGet(name, &id);
    // An existing scheme is kept only if the setting is present and its ID matches the one the
    // scheme was built for.
    if (m_bb_mgr_p && (!present || id != m_SchemeID)) {
        dbgprintf("StdNand::Initialize: scheme ID 0x%X replaced by 0x%X\n",
                  static_cast<unsigned>(m_SchemeID), static_cast<unsigned>(id));
        // The global pointer must be cleared before the scheme is deleted, or it would refer to a
        // released object.
        if (LM_Phapi::m_BBMgr_p == m_bb_mgr_p) LM_Phapi::m_BBMgr_p = nullptr;
        m_bb_mgr_p->DeleteObj();
        m_bb_mgr_p = nullptr;
        // The old scheme's mark position does not carry over.
        if (!m_bMarkPosSetting) m_BadBlkmarkOffset = m_DefBadBlkmarkOffset;
    }

    if (!m_bb_mgr_p) {
        BadBlockMgr::BB_SCHEME_PARAMS params = {
            m_DevBlocks,
            m_ImgBlocks,
            m_PagesPerBlk,
            m_BlkBadMax,
            m_MainWords,
            m_SpareWords,
            Host(),
            m_pDevParms->ucDataWidth,
            static_cast<std::uint32_t>(m_DieStartAddr),
            static_cast<std::uint32_t>(m_DieImgStartAddr),
            static_cast<std::uint32_t>(m_DieEndAddr),
            static_cast<std::uint32_t>(m_DieImgEndAddr),
            static_cast<std::uint32_t>(m_DevMaxImgSize),
        };
        m_bb_mgr_p = BadBlockMgr::Construct(&params, const_cast<char*>(m_BBTypeSettingName));
        if (m_bb_mgr_p) {
            m_SchemeID = static_cast<std::uint32_t>(id);
            // An offset of 0 means that the scheme asks for no position of its own. Any other
            // value overrides both the default and the user's setting, with only its low byte
            // used: 0x105 gives 5.
            const std::uint32_t off = m_bb_mgr_p->GetBadBlockMarkOffset();
            if (off) m_BadBlkmarkOffset = off & 0xFF;
            m_bb_mgr_p->Initialize();
            m_bb_mgr_p->NewImageDataNotify();
            m_bInitialized = true;
        }
    }
    // Also catches a Construct call that returned null, so the later steps can use the scheme
    // without testing the pointer.
    if (!m_bb_mgr_p || !m_bInitialized) Raise(553, __LINE__, "Initialization failed");
}

// Settings of the job's operations.
void StdNand::InitSettingsJob()
{
    FlashProgAPI* host = Host();
    unsigned long v = 0;

    // The check is on by default; only a setting that is present and 0 turns it off.
    m_bCheckBBMarkInData = !(SettingGet("Check BB Marker In DataFile", &v) && v == 0);

    m_ErrBitsPerPage = m_ErrBitsPerPageSetting = 0;
    if (SettingGet("Error bits allowed in one page", &v)) {
        if (v > MAX_ERR_BITS_PER_PAGE)
            Raise(553, __LINE__, "Error bits allowed in one page exceeds maximum of 14");
        m_ErrBitsPerPage = m_ErrBitsPerPageSetting = static_cast<std::uint32_t>(v);
        LogPost("Error bits allowed in one page=%d", static_cast<int>(v));
    }

    m_bForceOTPBlankCheck = SettingGet("Force OTP Blank Check", &v) && v != 0;
    if (m_bForceOTPBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");

    // Falls back to 1 when the setting is absent. The lookup uses the common name even if the
    // device names its own setting for the scheme.
    m_BBHandlingType = 1;
    if (SettingGet(kBBTypeSetting, &v)) {
        m_BBHandlingType = static_cast<std::uint32_t>(v);
        if (v == 0)
            dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
    }

    m_bFill00InitialBB = false;
    if (SettingGet("Fill00 to Initial BB", &v) && v != 0) {
        // Any job type other than 1 raises here, so the fill can't be switched on for another kind
        // of job.
        if (host->JobTypeGet() != 1)
            Raise(553, __LINE__, "\"Fill00 to Initial BB\" can only be used in Program Job");
        m_bFill00InitialBB = true;
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }

    // Data registers lie in socket order from register 13: socket 0 uses 13 and socket 1 uses 14.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_pDutDataReg[i] = host->FPGARegAddrGet(13 + i);

    // The default is bit 6. With READY_BIT_GIVEN set, bits 20 to 22 of the page flags hold the bit
    // number instead, so 5 gives the mask 0x20.
    m_ReadyBitMask = 0x40;
    if (m_pDevParms->dwPageFlags & READY_BIT_GIVEN) {
        m_ReadyBitMask = static_cast<std::uint16_t>(1u << ((m_pDevParms->dwPageFlags >> 20) & 7u));
        dbgprintf("Ready Bit status is 0x%X\n", static_cast<unsigned>(m_ReadyBitMask));
    }

    static const char* const kVerifyAfter = "Verify After Programming";
    if (SettingGet(kVerifyAfter, &v)) {
        LogPost("%s=%d", kVerifyAfter, static_cast<int>(v));
        if (v == 0)
            m_bVerifyAfterProg = false;
        else if (v == 1)
            m_bVerifyAfterProg = true;
        else
            Raise(553, __LINE__, "Unexpected setting for Verify After Programming");
    }

    static const char* const kVerifyLevel = "Verify Level";
    m_VerifyStep = 1;
    if (SettingGet(kVerifyLevel, &v)) {
        LogPost("%s=%d", kVerifyLevel, static_cast<int>(v));
        // The step is 100 divided by the level in percent, so 25 becomes 4. Only the four listed
        // levels are accepted.
        switch (v) {
        case 10: m_VerifyStep = 10; break;
        case 25: m_VerifyStep = 4; break;
        case 50: m_VerifyStep = 2; break;
        case 100: m_VerifyStep = 1; break;
        default: Raise(553, __LINE__, "Unexpected setting for Verify Level");
        }
    }

    // The old buffer goes back first, so repeated calls don't pile up buffers. The new one starts
    // with all bits 1, the erased state of NAND flash.
    HostFree(m_pMarkPageBuf);
    m_pMarkPageBuf = static_cast<std::uint8_t*>(host->MemAlloc(m_PageBytes));
    if (!m_pMarkPageBuf) Raise(553, __LINE__, "No enough memory m_pMarkPageBuf");
    std::memset(m_pMarkPageBuf, 0xFF, m_PageBytes);

    m_bSkipFreePages = SettingGet("Skip Free Pages", &v) && v != 0;
    m_bSkipLastFreeSpace = SettingGet("Skip Last Free Space", &v) && v != 0;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        if (m_bSkipFreePages)
            dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
        if (m_bSkipLastFreeSpace)
            dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");
        // One bit per image page. The division rounds down and the extra byte takes the remainder:
        // 3 pages need 0 + 1 = 1 byte, and 1024 blocks of 64 pages get 8193.
        const std::size_t freeBytes =
            static_cast<std::size_t>(m_ImgBlocks) * m_PagesPerBlk / 8 + 1;
        if (!m_pPageFreeStatus) {
            m_pPageFreeStatus = static_cast<std::uint8_t*>(host->MemAlloc(freeBytes));
            if (!m_pPageFreeStatus) Raise(553, __LINE__, "No enough space for m_pPageFreeStatus");
        }
        if (!m_pBlockLastFreeSpaceBgnPage) {
            m_pBlockLastFreeSpaceBgnPage = static_cast<std::uint16_t*>(
                host->MemAlloc(static_cast<std::size_t>(m_ImgBlocks) * sizeof(std::uint16_t)));
            if (!m_pBlockLastFreeSpaceBgnPage)
                Raise(553, __LINE__, "No enough space for m_pBlockLastFreeSpaceBgnPage");
        }
        // The tables are reused between jobs, so they are reset even when they were not newly
        // reserved. The page table starts at 0xFFFF because 0 would itself be a page index.
        std::memset(m_pPageFreeStatus, 0, freeBytes);
        for (std::uint32_t b = 0; b < m_ImgBlocks; ++b) m_pBlockLastFreeSpaceBgnPage[b] = 0xFFFF;
    }

    m_BBMarkStyle = m_BBDetection = 0;
    if (SettingGet("bad block detection", &v)) m_BBDetection = static_cast<std::uint32_t>(v);
    // With detection set to 0 the style stays 0 and the scheme is not asked. Otherwise the style
    // must be one of the three known ones.
    if (m_BBDetection != 0) {
        m_BBMarkStyle = static_cast<std::uint32_t>(m_bb_mgr_p->BB_QueryStyle());
        host->EvtLogPost("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
        host->EvtLogPost("Please NOT put on programmed chips and blank chips together!\n");
        switch (m_BBMarkStyle) {
        case BBMARK_DEFAULT: host->EvtLogPost("BBM Use BBMARK_DEFAULT BB mark style\n"); break;
        case BBMARK_PAGECHECK: host->EvtLogPost("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
        case BBMARK_TABLE: host->EvtLogPost("BBM Use BBMARK_TABLE BB mark style\n"); break;
        default: Raise(553, __LINE__, "Error: Unknown BB MARK STYLE");
        }
    }
}

// The die table, the warnings about the page layout and the scheme, the
// pre-programmed flags.
void StdNand::InitTablesAndDies()
{
    const unsigned long dies = DieCount();
    if (!m_die_info_p) {
        if (dies > 1) Raise(553, __LINE__, "Error: No die info while die numbers > 1");
        m_DefaultDie = {m_pDevParms->wDeviceID, static_cast<std::uint32_t>(m_pinCE), 0,
                        m_DevBlocks - 1};
        // Points into this object, so it must not be released as a separate block. A later
        // Initialize finds the pointer set and keeps the entry.
        m_die_info_p = &m_DefaultDie;
        m_bOwnDieInfo = true;
    }
    dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(dies));
    if (m_pDevParms->dwAlgoFlags & SUBTRACT_STARTBLK)
        dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (m_pDevParms->dwAlgoFlags & FORCE_STD_MODE) dbgprintf("Force KBII to use std mode\n");
    // An unaligned page size is only logged; the job goes on.
    if (m_PageBytes % 4)
        dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die supportted!\n");

    const int n = m_bb_mgr_p->GetNumBlocksPreProg();
    // The flags are replaced for each job, as the number of blocks depends on the scheme. With a
    // count of 0 or less no new table is made.
    if (n > 0) {
        HostFree(m_pPreProgFlags);
        m_pPreProgFlags = static_cast<std::uint8_t*>(Host()->MemAlloc(static_cast<std::size_t>(n) + 5));
        if (!m_pPreProgFlags) Raise(553, __LINE__, "No enough memory m_pPreProgFlags");
        std::memset(m_pPreProgFlags, 0, static_cast<std::size_t>(n) + 5);
        dbgprintf("#%d blocks needs to be pre-programmed!\n", n);
    }
    Host()->EvtLogPost("While an addressed error report, The address is formatted as:\n");
    // Block 3, page 5 is reported as 0x3005.
    Host()->EvtLogPost("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
}

void StdNand::InitQuickstrideAndIDs()
{
    FlashProgAPI* host = Host();
    unsigned long v = 0;

    m_bNoSafetyIDCheck = SettingGet("forcely close safety ID check", &v) && v != 0;
    if (m_bNoSafetyIDCheck)
        host->EvtLogPost("safety ID check(what is designed to make sure the chip is properly working while detect BB) had been forcely closed, NOT recommend!\n");
    // Only the value 1 turns this on. It is read before the block loop below, because
    // QueryExpOnChipECCState depends on it.
    m_bHardwareECC = SettingGet("Hardware ECC", &v) && v == 1;

    // Gathers the reasons against Quickstride without stopping at the first, so the log shows each
    // kind that applies.
    bool set = false;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        host->EvtLogPost("Disable QS as Skip Free Pages enabled.\n");
        set = true;
    }
    const std::uint32_t blocks = m_bb_mgr_p->NumBlocksProgGet();
    const unsigned long offset = static_cast<std::uint32_t>(m_HostBlockOffset);
    for (std::uint32_t i = 0; i < blocks; ++i) {
        // The host counts blocks from its own offset, the scheme from 0. Only blocks selected in
        // the job count, and one with ECC expected is enough to end the search.
        if (host->BlockSelectGet(1, i + offset) && QueryExpOnChipECCState(static_cast<int>(i))) {
            host->EvtLogPost("Disable QS as On-Chip ECC enabled.\n");
            set = true;
            break;
        }
    }
    if (DieCount() > 1) {
        host->EvtLogPost("Disable QS as Multi-Dies not supported yet\n");
        set = true;
    }
    if (SettingGet("Disable Quickstride", &v) && v != 0) {
        host->EvtLogPost("Disable QS as special feature disabled it\n");
        set = true;
    }
    if (set) bDisable_QS = true;
    if (!bDisable_QS) {
        host->EvtLogPost("WARNNING: Quickstride can't fully support checking BB mark within data file\n");
        host->EvtLogPost("Quickstride can be disabled via speical feature [Disable Quickstride]\n");
    }

    m_NumExtraIDs = 0;
    if (SettingGet("extra ID: check extra IDs", &v)) {
        // A count outside 1 to MAX_EXTRA_IDS is dropped and leaves 0, which means no extra IDs are
        // checked or logged.
        if (v >= 1 && v <= MAX_EXTRA_IDS) m_NumExtraIDs = static_cast<std::uint32_t>(v);
        char line[256];
        int len = std::snprintf(line, sizeof line, "check #%d extra IDs: ", static_cast<int>(m_NumExtraIDs));
        for (std::uint32_t i = 1; i <= m_NumExtraIDs; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "extra ID: %dth ID value", static_cast<int>(i));
            unsigned long id = 0;
            // Setting names count from 1 but the array from 0, so the first ID lands in entry 0.
            // One without a setting stays 0xFFFF.
            m_ExtraID[i - 1] = 0xFFFF;
            if (SettingGet(name, &id)) m_ExtraID[i - 1] = static_cast<std::uint16_t>(id);
            len += std::snprintf(line + len, sizeof line - static_cast<std::size_t>(len), "_0x%X",
                                 static_cast<unsigned>(m_ExtraID[i - 1]));
        }
        if (m_NumExtraIDs > 0) host->EvtLogPost(line);
    }
}

// ------------------------------------------------------------ small queries

std::uint32_t StdNand::AlgoTypeGet()
{
    // Passes on only the low 16 bits of the type; higher bits are masked off.
    return m_dwAlgoType & 0xFFFFu;
}

// Answers for paging and Quickstride; other queries get false. The output pointer is optional and
// is set to null whatever the answer.
bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out)
{
    if (out) *out = nullptr;
    if (query == ALG_SUPPORT_PAGING) return true;
    if (query == ALG_SUPPORT_QS) {
        // The Quickstride answer needs the hardware object that Initialize creates, so asking
        // earlier raises.
        if (!m_nand_api_p) Raise(552, __LINE__, nullptr);
        return bDisable_QS ? false : m_nand_api_p->IsQSSupported();
    }
    return false;
}

int StdNand::VerifySecProt()
{
    // Does no comparison: it selects die 0 and reports 0. ReadSecProt does the same.
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::ReadSecProt()
{
    SwitchToDie(0, nullptr);
    return 0;
}

void StdNand::SetChipECC(unsigned char state)
{
    m_ChipECCState = state;
}

unsigned char StdNand::QueryExpOnChipECCState(int block)
{
    // Hardware ECC sets all four low bits, so the scheme's bit 0 changes nothing then. Without it
    // the result is 1 or 0, as the scheme expects for this block.
    unsigned char s = m_bHardwareECC ? 0x0F : 0x00;
    if (m_bb_mgr_p && m_bb_mgr_p->QueryExpOnChipECCState(block)) s |= 1;
    return s;
}
