#include "BBMgr_Skip_BBT.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_BBT";

BB_SCHEME_REGISTER(BBMgr_Skip_BBT, 106, 0xF7, "Skip BBT")

namespace {
constexpr unsigned long kTableBlock = 0;
// Page buffers are a little longer than a page, as the layout was made with.
constexpr std::uint32_t kPageSlack = 100;
}  // namespace

BBMgr_Skip_BBT::~BBMgr_Skip_BBT()
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        SchemeHostFree(m_flashapi_p, m_table[i]);
        SchemeHostFree(m_flashapi_p, m_page_buf[i]);
    }
    dbgprintf("BBMgr_Skip: dtor\n");
}

void BBMgr_Skip_BBT::Initialize()
{
    BBMgr_Skip::Initialize();
    // A maximum at or beyond the device leaves no data block (rather than
    // a count that wrapped).
    m_dwDataBlocks = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;

    unsigned long end = m_dev_blocks;
    m_flashapi_p->SettingValueGet(kEndBlockSetting, &end);
    m_wSpecialEndBlock = static_cast<std::uint16_t>(end);
    for (unsigned long b = m_wSpecialEndBlock; b < m_dev_blocks; ++b) m_flashapi_p->BlockSelectSet(1, b, 0);
    m_flashapi_p->BlockSelectSet(1, kTableBlock, 1);
    m_flashapi_p->BlockSelectCommit();

    const std::size_t tableBytes = 2 * static_cast<std::size_t>(m_dwDataBlocks) + 2;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_table[i]) m_table[i] = SchemeHostAllocFilled<std::uint16_t>(m_flashapi_p, tableBytes, 0xFF, kSrc, __LINE__);
        if (!m_page_buf[i])
            m_page_buf[i] = SchemeHostAllocFilled<std::uint8_t>(
                m_flashapi_p, static_cast<std::size_t>(m_page_sz_bytes) + kPageSlack, 0xFF, kSrc, __LINE__);
    }
}

bool BBMgr_Skip_BBT::BadBlocksReadNotify()
{
    const bool result = BBMgr_Skip::BadBlocksReadNotify();
    if (!m_table[0]) return result;
    unsigned long phys[MAX_SOCKET_NUM];
    for (std::uint32_t i = 0; i < m_dwDataBlocks; ++i) {
        BBMgr_Skip::BlockNumTranslate(i, phys, 0);
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
            m_table[lane][i] = static_cast<std::uint16_t>(phys[lane] & 0xFFFFu);
    }
    return result;
}

void BBMgr_Skip_BBT::FillTablePage(int lane, unsigned long page)
{
    std::uint8_t* buf = m_page_buf[lane];
    std::memset(buf, 0xFF, m_page_sz_bytes);
    const std::uint64_t perPage = m_mainarea_sz_bytes / 2;
    if (perPage == 0) return;
    // The device table ends n entries before the data blocks do (n = the
    // lane's listed bad blocks); those and the rest of block 0 stay FF.
    const std::uint32_t n = ListedInList(lane);
    const std::uint64_t written = m_dwDataBlocks > n ? m_dwDataBlocks - n : 0;
    const std::uint64_t first = static_cast<std::uint64_t>(page) * perPage;
    for (std::uint64_t i = first; i < first + perPage && i < written; ++i) {
        PutBe16(buf + 2 * (i - first), m_table[lane][i]);
    }
}

int BBMgr_Skip_BBT::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != kTableBlock || !m_page_buf[0]) return rc;
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        FillTablePage(i, page);
        data[i] = m_page_buf[i];
    }
    return rc;
}
