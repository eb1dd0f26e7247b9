#include "BBMgr_MTK_Android_NAND_6516.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "MtkWindowPage.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "SkipRule.h"
#include "ose.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_MTK6516, BBMgr_MTK_Android_NAND_6516, 99, 0xee, "MTK Android Nand Writer 6516")

static const char* const kSrc = "bbm\\BBMgr_MTK_Android_NAND_6516";

namespace {
const char* const kMarkPositionName = "BB: mark position";
constexpr std::size_t kMarkBytes = sizeof BBMgr_MTK6516::MARK;   // with its zero
constexpr unsigned long kMarkSwapBytes = 42;                      // pairs 0-1 ... 40-41
constexpr std::size_t kListEntryBytes = 4;
}  // namespace

BBMgr_MTK6516::~BBMgr_MTK6516()
{
    for (auto& buf : m_list_buf) SchemeHostFree(m_flashapi_p, buf);
    SchemeHostFree(m_flashapi_p, m_mark_page);
    SchemeHostFree(m_flashapi_p, m_ff_page);
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_MTK6516::Initialize()
{
    BBMgr_Skip::Initialize();
    unsigned long pos = 0;
    if (m_flashapi_p->SettingValueGet(kMarkPositionName, &pos) && pos == kMarkPositionDefault)
        pos = kMarkPositionDefaultWord;
    // The zero byte goes to spare byte 2 x position: past the spare area it
    // would land outside the page.
    if (2 * static_cast<std::uint64_t>(pos) >= m_spare_sz_bytes) {
        char text[80];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kMarkPositionName);
        Raise(553, __LINE__, text);
    }
    m_mark_pos = static_cast<std::uint32_t>(pos);

    for (auto& buf : m_list_buf)
        if (!buf) buf = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0x00, kSrc, __LINE__);
    BuildFixedPages();

    m_table_blk = NumBlocksProgGet() - 1;
    m_flashapi_p->BlockSelectSet(1, m_table_blk, 1);
    m_flashapi_p->BlockSelectCommit();
    dbgprintf("BBMgr_MTK6516::Initialize\n");
}

// The mark page and the 0xFF page are the same for every socket and every
// call: built (and on a 16-bit bus exchanged) once, so program and verify
// get the same bytes.
void BBMgr_MTK6516::BuildFixedPages()
{
    if (!m_mark_page)
        m_mark_page = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    if (!m_ff_page)
        m_ff_page = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    std::memset(m_mark_page, 0xFF, m_page_sz_bytes);
    std::memcpy(m_mark_page, MARK, kMarkBytes);
    m_mark_page[m_mainarea_sz_bytes + 2 * m_mark_pos] = 0x00;
    if (m_dev_word_size == 2) SwapBuff(m_mark_page, kMarkSwapBytes);
}

void BBMgr_MTK6516::BuildListPage(int lane)
{
    unsigned char* buf = m_list_buf[lane];
    std::memset(buf, 0x00, m_page_sz_bytes);
    std::uint32_t n = ListedInList(lane);
    // A longer list has failed its socket; never write past the page.
    if (n > m_page_sz_bytes / kListEntryBytes) n = m_page_sz_bytes / kListEntryBytes;
    for (std::uint32_t k = 0; k < n; ++k) PutBe32(buf + kListEntryBytes * k, m_bad_blk_list[lane][k].bad_blk);
    if (m_dev_word_size == 2) SwapBuff(buf, m_page_sz_bytes);
}

std::uint32_t BBMgr_MTK6516::NumBlocksProgGet() { return SkipBlocksOffered() + 1; }

void BBMgr_MTK6516::BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start)
{
    if (m_initialized && logical == m_table_blk) {
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) physical[lane] = m_dev_blocks - 1;
        return;
    }
    SkipTranslate(logical, physical, start);
}

bool BBMgr_MTK6516::CheckLanes()
{
    const unsigned active = ActiveLaneMask();
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane))) continue;
        const std::uint32_t listed = ListedInList(lane);
        const int skt = static_cast<int>(SocketNumChange(lane + 1));
        char text[96];
        text[0] = '\0';
        // The last data block must stay below the table block.
        if (m_table_blk > 0 &&
            SkipRuleTranslate(m_bad_blk_list[lane], listed, m_table_blk - 1, 0) >= m_dev_blocks - 1u)
            std::snprintf(text, sizeof text, "Data blocks reach the table block on Skt%d", skt);
        else if (static_cast<std::uint64_t>(listed) * kListEntryBytes > m_page_sz_bytes)
            std::snprintf(text, sizeof text, "Bad block list exceeds the table page on Skt%d", skt);
        if (text[0] != '\0' && ReportLane(lane, text)) noneLeft = true;
    }
    return noneLeft;
}

bool BBMgr_MTK6516::BadBlocksReadNotify()
{
    m_bSetBBTable = false;
    bool noneLeft = BBMgr_Skip::BadBlocksReadNotify();
    dbgprintf("MARK = %s\n", MARK);
    if (!noneLeft) noneLeft = CheckLanes();
    m_bSetBBTable = true;
    dbgprintf("m_bSetBBTable = %d\n", static_cast<int>(m_bSetBBTable));
    return noneLeft;
}

int BBMgr_MTK6516::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!m_initialized || block != m_table_blk) return rc;
    const unsigned long ppb = m_pages_per_blk;
    const bool listPage = page == ppb - 1;
    if (listPage && !m_bSetBBTable) return rc;

    MtkFetchImagePage(m_flashapi_p, data[0], block, page, m_pages_per_blk, m_page_sz_bytes);

    // Per socket even where all sockets share the page: a shared page in
    // place of the image's would stop a streamed job.
    const bool markPage = page == 0 || page == 1 || page == ppb - 2 || page == ppb - 4;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (listPage) BuildListPage(lane);
        data[lane] = listPage ? m_list_buf[lane] : markPage ? m_mark_page : m_ff_page;
    }
    mode = DATA_MODE_PER_SOCKET;
    return rc;
}

bool BBMgr_MTK6516::NeedBBMStyleErase() { return true; }

void BBMgr_MTK6516::SwapBuff(unsigned char* buf, unsigned long n)
{
    for (unsigned long i = 0; i < n; i += 2) {
        const unsigned char t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}
