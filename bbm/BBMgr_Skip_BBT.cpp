#include "BBMgr_Skip_BBT.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_BBT";

BB_SCHEME_REGISTER(BBMgr_Skip_BBT, 106, 0xF7, "Skip BBT")

namespace {
constexpr unsigned long kTableBlock = 0;
// Page buffers are a little longer than a page, as the layout was made with.
constexpr std::uint32_t kPageSlack = 100;
}  // namespace

BBMgr_Skip_BBT::BBMgr_Skip_BBT(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                               unsigned long bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                 dev_max_img_size, bb_mark_offset),
      m_wSpecialEndBlock(0),
      m_table{},
      m_page_buf{},
      m_dwDataBlocks(0)
{
}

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
        if (!m_table[i]) {
            m_table[i] = static_cast<std::uint16_t*>(SchemeHostAlloc(m_flashapi_p, tableBytes, kSrc, __LINE__));
            std::memset(m_table[i], 0xFF, tableBytes);
        }
        if (!m_page_buf[i]) {
            const std::size_t bytes = static_cast<std::size_t>(m_page_sz_bytes) + kPageSlack;
            m_page_buf[i] = static_cast<std::uint8_t*>(SchemeHostAlloc(m_flashapi_p, bytes, kSrc, __LINE__));
            std::memset(m_page_buf[i], 0xFF, bytes);
        }
    }
}

std::uint32_t BBMgr_Skip_BBT::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet(); }

std::uint32_t BBMgr_Skip_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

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
        const std::uint16_t e = m_table[lane][i];
        buf[2 * (i - first)] = static_cast<std::uint8_t>(e >> 8);
        buf[2 * (i - first) + 1] = static_cast<std::uint8_t>(e);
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
