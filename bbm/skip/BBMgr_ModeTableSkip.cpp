#include "BBMgr_ModeTableSkip.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "PageBytes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_ModeTableSkip";

const char* const BBMgr_ModeTableSkip::m_spec_func_offset = "device blocks offset";

BBMgr_ModeTableSkip::BBMgr_ModeTableSkip(const ModeTableLayout& layout, unsigned long dev_blocks,
                                         unsigned long img_blocks, unsigned long pages_per_blk,
                                         unsigned long blk_bad_max, unsigned long page_size,
                                         unsigned long spare_size, FlashProgAPI* flashapi_p,
                                         unsigned char dev_word_bits, unsigned long die_start_addr,
                                         unsigned long die_img_start_addr, unsigned long die_end_addr,
                                         unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                         unsigned long bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                 dev_max_img_size, bb_mark_offset),
      m_layout(layout),
      m_table_page{},
      m_dev_blocks_offset(0)
{
}

BBMgr_ModeTableSkip::~BBMgr_ModeTableSkip()
{
    dbgprintf("%s: dtor\n", m_layout.className);
    for (auto& page : m_table_page) {
        if (page) heap_free_shared_mem(page);
        page = nullptr;
    }
}

void BBMgr_ModeTableSkip::Initialize()
{
    BBMgr_Skip::Initialize();
    for (auto& page : m_table_page) {
        if (page) continue;
        page = static_cast<unsigned char*>(heap_alloc_shared_mem(m_page_sz_bytes));
        if (!page) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
        // Erased until the first detection builds the table.
        std::memset(page, 0xFF, m_page_sz_bytes);
    }
    unsigned long offset = 0;
    if (m_flashapi_p->SettingValueGet(m_spec_func_offset, &offset))
        m_dev_blocks_offset = static_cast<std::uint32_t>(offset);

    if (m_layout.selectTableBlock && NumBlocksProgGet() > 0) {
        const std::uint32_t table = NumBlocksProgGet() - 1;
        m_flashapi_p->BlockSelectSet(1, table, 1);
        m_flashapi_p->BlockSelectSet(0, table, 1);
        m_flashapi_p->BlockSelectCommit();
    }
}

std::uint32_t BBMgr_ModeTableSkip::NumBlocksProgGet()
{
    const std::uint32_t room = NumBlocksReadGet();
    return m_dev_blocks_offset == 0 ? room + 1 : room;
}

std::uint32_t BBMgr_ModeTableSkip::NumBlocksReadGet()
{
    // Unsigned as for plain skipping: a maximum beyond the device offers the
    // image size, and the translation then refuses what does not fit.
    const std::uint32_t room = m_dev_blocks - m_dev_blocks_offset - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

void BBMgr_ModeTableSkip::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (m_dev_blocks_offset == 0 && logical == NumBlocksProgGet() - 1) {
        // The table block: block 0 on every socket (it must be good).
        BBMgr_Skip::BlockNumTranslate(0, physical);
        return;
    }
    // Counted wide: a large offset must not wrap onto the table block.
    const std::uint64_t candidate = static_cast<std::uint64_t>(logical) + m_dev_blocks_offset + 1;
    if (candidate >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    BBMgr_Skip::BlockNumTranslate(static_cast<unsigned long>(candidate), physical, 0);
}

int BBMgr_ModeTableSkip::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                     unsigned char** data, ImagePageInfo& window)
{
    const std::uint32_t blocks = NumBlocksProgGet();
    if (block >= blocks || page >= m_pages_per_blk) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    if (m_dev_blocks_offset == 0 && block == blocks - 1) {
        mode = DATA_MODE_PER_SOCKET;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_table_page[i];
        return 0;
    }
    return BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

std::uint32_t BBMgr_ModeTableSkip::TableCapacity() const
{
    return m_page_sz_bytes > m_layout.listOffset ? (m_page_sz_bytes - m_layout.listOffset) / 2 : 0;
}

bool BBMgr_ModeTableSkip::BuildTablePage(int lane)
{
    unsigned char* page = m_table_page[lane];
    if (!page) return true;
    std::memset(page, 0xFF, m_page_sz_bytes);
    const std::uint32_t listed = ListedInList(lane);
    if (listed > TableCapacity()) return false;

    std::memcpy(page, m_layout.signature, kSignatureBytes);
    page[13] = 0x00;
    page[14] = 0xFF;
    page[15] = 0xFF;
    const std::uint32_t count = listed + 1;
    for (std::uint32_t k = 0; k < m_layout.countBytes; ++k)
        page[kCountOffset + k] = static_cast<unsigned char>(count >> (8 * k));
    for (std::uint32_t at = kCountOffset + m_layout.countBytes; at < m_layout.listOffset; ++at) page[at] = 0x00;
    for (std::uint32_t k = 0; k < listed; ++k) {
        const std::uint32_t block = m_bad_blk_list[lane][k].bad_blk;
        PutLe16(page + m_layout.listOffset + 2 * k, block);
    }
    return true;
}

bool BBMgr_ModeTableSkip::BadBlocksReadNotify()
{
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (BuildTablePage(i) || !(active & (1u << i))) continue;
        // A list longer than one page cannot be written: that device
        // cannot take this layout.
        char text[96];
        std::snprintf(text, sizeof text, "Bad block table does not fit into one page on Skt%lu (%lu blocks, room for %lu)",
                      SocketNumChange(i + 1), static_cast<unsigned long>(ListedInList(i)),
                      static_cast<unsigned long>(TableCapacity()));
        if (ReportLane(i, text)) noneLeft = true;
    }
    return noneLeft;
}
