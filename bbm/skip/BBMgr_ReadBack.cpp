#include "BBMgr_ReadBack.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_ReadBack";

BB_SCHEME_REGISTER(BBMgr_ReadBack, 44, 0x8C, "BBM_ReadBack")

namespace {
const char* const kReadBad = "BBM RB: Read Bad Blocks";
const char* const kMove = "BBM RB: Move Read Blocks";
const char* const kFrom = "BBM RB: Read Chip Blocks From";
const char* const kTotal = "BBM RB: Total Read Blocks";
const char* const kMarkStyle = "BBM RB: BB Mark Style";
const char* const kMarkLocation = "BBM RB: BB Mark Location";

constexpr unsigned long kFirstMarkCode = 1;   // whole word
constexpr unsigned long kLastMarkCode = 6;    // high byte, second combining mode

std::uint32_t Min(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }
}   // namespace

BBMgr_ReadBack::~BBMgr_ReadBack()
{
    dbgprintf("BBMgr_ReadBack: dtor\n");
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void BBMgr_ReadBack::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    api->EvtLogPost("BBMgr_ReadBack::Initialize()\n");
    api->EvtLogPost("\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
    api->EvtLogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    api->EvtLogPost("If you machine get dead while read or verify, Please ask Korvalde Algo Engineer\n");
    api->EvtLogPost(
        "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n");
    api->EvtLogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
    api->EvtLogPost("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n");

    BadBlockMgr::Initialize();
    ReadSettings();
    PostSummary();
}

void BBMgr_ReadBack::ReadSettings()
{
    FlashProgAPI* api = m_flashapi_p;
    m_bReadBadBlocks = false;
    m_bMoveReadBlocks = false;
    m_dwReadFrom = 0;
    m_dwReadTotal = Min(m_dev_blocks, m_img_blocks);
    m_bDefaultBBMark = true;
    SchemeHostFree(api, m_pwSpecialBBmark);

    unsigned long v = 0;
    if (api->SettingValueGet(kReadBad, &v)) m_bReadBadBlocks = v != 0;
    if (api->SettingValueGet(kMove, &v)) m_bMoveReadBlocks = v != 0;

    if (api->SettingValueGet(kFrom, &v)) {
        const std::uint32_t limit = m_bMoveReadBlocks ? m_dev_blocks : m_dwReadTotal;
        m_dwReadFrom = v < limit ? static_cast<std::uint32_t>(v) : 0;
    }

    // Sums are taken wide so a huge setting cannot wrap into a small one.
    if (api->SettingValueGet(kTotal, &v)) {
        const std::uint64_t end = static_cast<std::uint64_t>(v) + m_dwReadFrom;
        if (m_bMoveReadBlocks) {
            m_dwReadTotal = v != 0 && v <= m_img_blocks && end <= m_dev_blocks ? static_cast<std::uint32_t>(v)
                                                                               : m_dev_blocks - m_dwReadFrom;
            m_dwReadTotal = Min(m_dwReadTotal, m_img_blocks);
        } else {
            m_dwReadTotal =
                v != 0 && end <= m_dwReadTotal ? static_cast<std::uint32_t>(v) : m_dwReadTotal - m_dwReadFrom;
        }
    } else if (m_bMoveReadBlocks && static_cast<std::uint64_t>(m_dwReadFrom) + m_dwReadTotal > m_dev_blocks) {
        // A moved window reaching past the last chip block would send the
        // engine to blocks the device does not have.
        m_dwReadTotal = m_dev_blocks - m_dwReadFrom;
    }

    if (api->SettingValueGet(kMarkStyle, &v) && v != 0) {
        BuildMarkArray(v);
        // Only once the array stands: the engine must never be told to use
        // a special mark that is not there.
        m_bDefaultBBMark = false;
    }
}

void BBMgr_ReadBack::BuildMarkArray(unsigned long style)
{
    FlashProgAPI* api = m_flashapi_p;
    // Only the mark codes 1 to 6 test a mark; any other value would have
    // the engine find no bad block at all.
    if (style < kFirstMarkCode || style > kLastMarkCode) {
        char text[96];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kMarkStyle);
        api->ExceptionThrow(553, __LINE__, kSrc, text);
    }
    unsigned long location = 0;
    if (!api->SettingValueGet(kMarkLocation, &location))
        api->ExceptionThrow(553, __LINE__, kSrc, "'BBM RB: BB Mark Location' missed");
    if (location >= m_spare_size) api->ExceptionThrow(553, __LINE__, kSrc, "'BBM RB: BB Mark Location' has bad value");

    // One code per spare word and the end code after the last of them,
    // with room to spare.
    const std::size_t entries = static_cast<std::size_t>(m_spare_size) + 10;
    m_pwSpecialBBmark = specialmark::Allocate(api, entries);
    if (!m_pwSpecialBBmark) api->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
    m_pwSpecialBBmark[location] = static_cast<unsigned short>(style);
    for (std::size_t i = location + 1; i <= m_spare_size; ++i) m_pwSpecialBBmark[i] = specialmark::kEnd;

    char line[96];
    std::snprintf(line, sizeof line, "BB mark located at #%dth of spare area, style is 0x%X\n",
                  static_cast<int>(location), static_cast<unsigned>(style));
    api->EvtLogPost(line);
}

void BBMgr_ReadBack::PostSummary()
{
    FlashProgAPI* api = m_flashapi_p;
    api->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
    api->EvtLogPost("This BBM will work as below information: \n");
    if (m_bReadBadBlocks) {
        api->EvtLogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
        api->EvtLogPost("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
        api->EvtLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    const int from = static_cast<int>(m_dwReadFrom);
    const int last = static_cast<int>(m_dwReadFrom + m_dwReadTotal - 1);
    char line[160];
    std::snprintf(line, sizeof line,
                  "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  from, last);
    api->EvtLogPost(line);
    if (m_bMoveReadBlocks)
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
                      from, last, static_cast<int>(m_dwReadTotal - 1));
    else
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", from,
                      last);
    api->EvtLogPost(line);
    api->EvtLogPost(
        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over "
        "range!\n");
}

std::uint32_t BBMgr_ReadBack::NumBlocksProgGet()
{
    return m_bMoveReadBlocks ? m_dwReadTotal : Min(m_dev_blocks, m_img_blocks);
}

std::uint32_t BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

std::uint64_t BBMgr_ReadBack::ChipBlock(unsigned long block) const
{
    // The lists hold chip blocks; with a moved window the engine passes
    // image blocks.
    return static_cast<std::uint64_t>(block) + (m_bMoveReadBlocks ? m_dwReadFrom : 0);
}

int BBMgr_ReadBack::BadOnLane(std::uint64_t chip) const
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::uint32_t listed = ListedInList(i);
        for (std::uint32_t k = 0; k < listed; ++k)
            if (m_bad_blk_list[i][k].bad_blk == chip) return i;
    }
    return -1;
}

void BBMgr_ReadBack::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    const std::uint64_t chip = ChipBlock(logical);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = static_cast<unsigned long>(chip);
        if (m_bReadBadBlocks) continue;
        const std::uint32_t listed = ListedInList(i);
        for (std::uint32_t k = 0; k < listed; ++k) {
            if (m_bad_blk_list[i][k].bad_blk != chip) continue;
            physical[i] = 0;
            dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", i, static_cast<int>(chip));
            break;
        }
    }
}

unsigned char* BBMgr_ReadBack::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                               ImagePageInfo& window)
{
    // The page's place in the window, checked at both ends: a page before
    // the window's start or running past its last byte is refused.
    const std::uint64_t offset =
        (static_cast<std::uint64_t>(block) * m_pages_per_blk + page) * static_cast<std::uint64_t>(m_page_sz_bytes);
    const std::uint64_t base = window.ImageOffset();
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(window.beg_data_p);
    if (offset < base) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    const std::uint64_t rel = offset - base;
    if (window.last_data_p < first || rel + m_page_sz_bytes - 1 > window.last_data_p - first)
        m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    dest = window.beg_data_p + static_cast<std::uintptr_t>(rel);

    const bool inWindow = m_bMoveReadBlocks
                              ? block < m_dwReadTotal
                              : m_dwReadFrom <= block && static_cast<std::uint64_t>(block) <
                                                             static_cast<std::uint64_t>(m_dwReadFrom) + m_dwReadTotal;
    if (!inWindow) {
        dest = nullptr;
        if (page == 0)
            dbgprintf(m_bMoveReadBlocks ? "PageDataGetRead Block #%d over range B\n"
                                        : "PageDataGetRead Block #%d over range A\n",
                      static_cast<int>(block));
    }
    if (!m_bReadBadBlocks && dest) {
        const std::uint64_t chip = ChipBlock(block);
        const int lane = BadOnLane(chip);
        if (lane >= 0) {
            // A block bad on one lane gets no data on any lane.
            dest = nullptr;
            if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", lane, static_cast<int>(chip));
        }
    }
    return dest;
}

int BBMgr_ReadBack::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& window)
{
    mode = DATA_MODE_SHARED;
    unsigned char* dest = nullptr;
    PageDataGetRead(block, page, dest, window);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = dest;
    return 0;
}

bool BBMgr_ReadBack::BadBlocksReadNotify() { return false; }

bool BBMgr_ReadBack::HasSpecialBBmark() { return !m_bDefaultBBMark; }

unsigned short* BBMgr_ReadBack::GetSpecialBBmark() { return m_pwSpecialBBmark; }
