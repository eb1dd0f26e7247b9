// BadBlockMgr: construction, pool placement, the lists' life cycle and the
// defaults of the virtual operations. The services schemes call on
// themselves are in BadBlockMgrServices.cpp, the registry in
// BBSchemeRegistry.cpp.
#include "BadBlockMgr.h"

#include <cstring>
#include <string>

#include "ExcErrorMsg.h"
#include "LM_Phapi.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BadBlockMgr";

const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";
const char* const BadBlockMgr::ErrMsgQueryBBScheme = "Error querying BadBlocking Scheme";
const char* const BadBlockMgr::ErrMsgConBBScheme = "Error constructing BadBlocking Scheme";

BadBlockMgr::BadBlockMgr(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                         unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                         FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                         unsigned long die_start_addr, unsigned long die_img_start_addr,
                         unsigned long die_end_addr, unsigned long die_img_end_addr,
                         unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : m_dev_blocks(static_cast<std::uint32_t>(dev_blocks)),
      m_img_blocks(static_cast<std::uint32_t>(img_blocks)),
      m_die_start_addr(static_cast<std::uint32_t>(die_start_addr)),
      m_die_img_start_addr(static_cast<std::uint32_t>(die_img_start_addr)),
      m_dev_max_img_size(static_cast<std::uint32_t>(dev_max_img_size)),
      m_die_end_addr(static_cast<std::uint32_t>(die_end_addr)),
      m_die_img_end_addr(static_cast<std::uint32_t>(die_img_end_addr)),
      m_pages_per_blk(static_cast<std::uint32_t>(pages_per_blk)),
      m_page_size(static_cast<std::uint32_t>(page_size)),
      m_mainarea_words(static_cast<std::uint32_t>(page_size)),
      m_spare_size(static_cast<std::uint32_t>(spare_size)),
      m_full_page_size(static_cast<std::uint32_t>(page_size + spare_size)),
      m_mainarea_sz_bytes(static_cast<std::uint32_t>(page_size * dev_word_bits / 8)),
      m_spare_sz_bytes(static_cast<std::uint32_t>(spare_size * dev_word_bits / 8)),
      m_phys_page_sz_bytes(static_cast<std::uint32_t>((page_size + spare_size) * (dev_word_bits / 8u))),
      m_page_sz_bytes(m_phys_page_sz_bytes),
      m_dev_word_size(dev_word_bits / 8u),
      m_dev_word_bits(dev_word_bits),
      m_prog_spare_area(0),
      m_blk_bad_max(static_cast<std::uint32_t>(blk_bad_max)),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_initialized(false),
      m_flashapi_p(flashapi_p),
      m_bad_blk_list{},
      m_bad_blk_table(nullptr),
      m_bad_blk_listed{},
      m_bad_blk_found{},
      m_bad_blk_mark_offset(static_cast<std::uint32_t>(bb_mark_offset)),
      m_post_info_count(0)
{
}

BadBlockMgr::~BadBlockMgr()
{
    dbgprintf("BadBlockMgr: dtor\n");
    FreeLists();
    if (LM_Phapi::m_BBMgr_p == this) LM_Phapi::m_BBMgr_p = nullptr;
}

void* BadBlockMgr::operator new(std::size_t size, ALIGNED_BUF_E)
{
    // An exhausted pool raises 31 inside AlignedBufGet.
    void* p = LM_Phapi::AlignedBufGet(static_cast<unsigned>(size));
    if (!p) ExcErrorMsg(31, __LINE__, kSrc, "unable to alloc scheme object");
    // Members a scheme's constructor leaves alone start at zero.
    std::memset(p, 0, size);
    return p;
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) noexcept
{
    // Reached only while a constructor's error unwinds. The block is the
    // newest unless that constructor took pool blocks of its own; then it
    // stays taken rather than releasing a live one.
    if (!p) return;
    try {
        LM_Phapi::AlignedBufFree(p);
    } catch (...) {
    }
}

void BadBlockMgr::operator delete(void* p) noexcept
{
    if (p) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::DeleteObj()
{
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(this);
}

void BadBlockMgr::Raise(int code, int line, const char* text) const
{
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, kSrc, text);
    ExcErrorMsg(code, line, kSrc, text);
}

void BadBlockMgr::FreeLists()
{
    for (auto& list : m_bad_blk_list) {
        if (list) heap_free_shared_mem(list);
        list = nullptr;
    }
    if (m_bad_blk_table) heap_free_shared_mem(m_bad_blk_table);
    m_bad_blk_table = nullptr;
    m_list_capacity = 0;
}

std::uint32_t BadBlockMgr::ListedInList(int lane) const
{
    if (!m_bad_blk_list[lane]) return 0;
    const std::uint32_t n = m_bad_blk_listed[lane];
    return n < m_list_capacity ? n : m_list_capacity;
}

unsigned BadBlockMgr::ActiveLaneMask()
{
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return theLM_Phapi.ActiveDUTMaskGet();
}

void BadBlockMgr::Initialize()
{
    unsigned long start = 0;
    unsigned long size = 0;
    FlashProgAPI* api = m_flashapi_p;
    if (!api) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: m_flashapi_p != NULL");
    api->SettingValueGet(m_spec_func_needed_good_blk_start, &start);
    api->SettingValueGet(m_spec_func_needed_good_blk_size, &size);
    // Summed wide: a huge count must not wrap into a small end block.
    if (static_cast<std::uint64_t>(start) + size > m_dev_blocks)
        Raise(553, __LINE__, "NeededGoodBlock area exceeds device size.");
    m_needed_good_blk_start = static_cast<std::uint32_t>(start);
    m_needed_good_blk_size = static_cast<std::uint32_t>(size);

    m_prog_spare_area = 1;

    unsigned long spare = 0;
    if (api->SettingValueGet(m_spec_func_spare_area_type, &spare)) {
        static const char* const kSpareNames[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field",
                                                  "ecc imx31"};
        const char* name = spare < 6 ? kSpareNames[spare] : "unkonw option";
        const std::string line = std::string("Spare Area settings = ") + name;
        api->EvtLogPost(line.c_str());
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    // A second Initialize starts from fresh lists rather than leaking the old.
    FreeLists();
    const std::uint64_t entries = static_cast<std::uint64_t>(m_blk_bad_max) + 1;
    for (auto& list : m_bad_blk_list) {
        list = static_cast<BB_LIST_ENTRY*>(heap_alloc_shared_mem(entries * sizeof(BB_LIST_ENTRY)));
        if (!list) {
            FreeLists();
            Raise(553, __LINE__, "No enough memory allocated");
        }
        std::memset(list, 0, entries * sizeof(BB_LIST_ENTRY));
    }
    m_bad_blk_table = static_cast<unsigned long*>(heap_alloc_shared_mem(entries * sizeof(unsigned long)));
    if (!m_bad_blk_table) {
        FreeLists();
        Raise(553, __LINE__, "No enough memory allocated");
    }
    std::memset(m_bad_blk_table, 0, entries * sizeof(unsigned long));
    m_list_capacity = static_cast<std::uint32_t>(entries);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_bad_blk_listed[i] = m_bad_blk_found[i] = 0;

    m_post_info_count = 0;
    m_initialized = true;
    // The service object keeps the job's scheme for the rest of the frame.
    LM_Phapi::m_BBMgr_p = this;
}

void BadBlockMgr::NewDevicesNotify()
{
    if (!m_initialized) ExcErrorMsg(32, __LINE__, kSrc, "not intialized");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_bad_blk_list[i]) std::memset(m_bad_blk_list[i], 0, m_list_capacity * sizeof(BB_LIST_ENTRY));
        m_bad_blk_listed[i] = 0;
        m_bad_blk_found[i] = 0;
    }
}

int BadBlockMgr::ReportBadBlock(unsigned short socket_mask, unsigned long block)
{
    if (!m_initialized) ExcErrorMsg(32, __LINE__, kSrc, "not intialized");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(socket_mask & (1u << i))) continue;
        // One entry more than the maximum, so the check after detection can
        // tell that the maximum was passed; never beyond what was allocated.
        if (m_bad_blk_listed[i] <= m_blk_bad_max && m_bad_blk_listed[i] < m_list_capacity) {
            m_bad_blk_list[i][m_bad_blk_listed[i]].bad_blk = static_cast<std::uint32_t>(block);
            ++m_bad_blk_listed[i];
        }
        ++m_bad_blk_found[i];
    }
    return 0;
}

unsigned long BadBlockMgr::NumWordsProgPerPageGet(unsigned long, unsigned long)
{
    return m_page_size + (m_prog_spare_area ? m_spare_size : 0);
}

unsigned long BadBlockMgr::NumWordsReadPerPageGet(unsigned long block, unsigned long page)
{
    return NumWordsProgPerPageGet(block, page);
}

unsigned char* BadBlockMgr::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                            ImagePageInfo& window)
{
    // Read-back always lands in the image window, whatever an override of
    // the page lookup hands out for programming.
    DATA_MODE_E mode = DATA_MODE_SHARED;
    unsigned char* data[MAX_SOCKET_NUM] = {};
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    dest = data[0];
    return dest;
}

int BadBlockMgr::ReportBackBadBlock(unsigned char*) { return 0; }
void BadBlockMgr::NewImageDataNotify() {}
std::uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bad_blk_mark_offset; }
int BadBlockMgr::GetBlocksToMarkBad(int*, unsigned long**, unsigned char*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, unsigned long**) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
bool BadBlockMgr::HasSpecialBBmark() { return false; }
unsigned short* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
int BadBlockMgr::GetNumBlocksPreProg() { return 0; }
std::uint32_t BadBlockMgr::GetPreProgBlock(unsigned long, unsigned long*) { return 0xFFFFFFFFu; }
bool BadBlockMgr::BBMDisturbBlankCheck() { return false; }
BadBlockMgr::BBMARK_STYLE_E BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, unsigned short*, unsigned short*) { return 0; }
std::uint16_t BadBlockMgr::BB_MarkAnalyzePageResult(int, int, unsigned short*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, unsigned short**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
bool BadBlockMgr::BB_GetBadBlockInfo(unsigned char*) { return false; }
std::uint32_t BadBlockMgr::GetPIValue(unsigned long*, unsigned long) { return 0; }
bool BadBlockMgr::QueryExpOnChipECCState(int) { return false; }
bool BadBlockMgr::NeedBBMStyleErase() { return false; }
int BadBlockMgr::ErrorBitsAllowedPerSector(int) { return -1; }
int BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return -1; }

void BadBlockMgr::BlockNumTranslate_Skip(unsigned long logical, unsigned long* physical, unsigned long start)
{
    const unsigned active = ActiveLaneMask();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::uint64_t p = SkipRuleTranslate(m_bad_blk_list[i], ListedInList(i), logical, start);
        // A lane that left the job keeps its out-of-range number; nothing is
        // programmed there.
        if (p >= m_dev_blocks && (active & (1u << i))) Raise(40, __LINE__, nullptr);
        physical[i] = static_cast<unsigned long>(p);
    }
}
