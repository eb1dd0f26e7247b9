#include "BBMgr_MLCFamily.h"

#include <cstring>
#include <iterator>

#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_MLCFamily";

namespace {
// Pages 126 and 127 only exist on 128-page blocks; on smaller blocks the
// rule simply never meets them.
constexpr std::uint32_t kMLCPages[] = {2, 3, 4, 5, 126, 127};
constexpr std::uint32_t kMLC2Pages[] = {4, 5, 6, 7, 8, 9, 126, 127};
}   // namespace

const BBMgr_MLCFamily::Rule BBMgr_MLCFamily::kMLCRule = {kMLCPages, std::size(kMLCPages), false};
const BBMgr_MLCFamily::Rule BBMgr_MLCFamily::kMLC2Rule = {kMLC2Pages, std::size(kMLC2Pages), false};
const BBMgr_MLCFamily::Rule BBMgr_MLCFamily::kBlankRule = {nullptr, 0, true};

BBMgr_MLCFamily::BBMgr_MLCFamily(const Rule& rule, const char* className, unsigned long dev_blocks,
                                 unsigned long img_blocks, unsigned long pages_per_blk, unsigned long blk_bad_max,
                                 unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                                 unsigned char dev_word_bits, unsigned long die_start_addr,
                                 unsigned long die_img_start_addr, unsigned long die_end_addr,
                                 unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                 unsigned long bb_mark_offset)
    : SkipSlotSchemeBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                         dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                         dev_max_img_size, bb_mark_offset),
      m_rule(&rule),
      m_className(className),
      m_pbBlankPage(nullptr)
{
    if (!m_rule->blankPages) return;
    // The whole page, main and spare bytes: on a 16-bit bus a page is twice
    // its word count in bytes, and data in its second half must not be
    // taken for an erased page.
    m_pbBlankPage = static_cast<unsigned char*>(heap_alloc_shared_mem(m_page_sz_bytes ? m_page_sz_bytes : 1));
    if (!m_pbBlankPage) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
    std::memset(m_pbBlankPage, 0xFF, m_page_sz_bytes);
}

BBMgr_MLCFamily::~BBMgr_MLCFamily()
{
    dbgprintf("%s: dtor\n", m_className);
    if (m_pbBlankPage) heap_free_shared_mem(m_pbBlankPage);
    m_pbBlankPage = nullptr;
}

bool BBMgr_MLCFamily::Block0PageListed(unsigned long page) const
{
    for (std::size_t i = 0; i < m_rule->block0PageCount; ++i)
        if (m_rule->block0Pages[i] == page) return true;
    return false;
}

int BBMgr_MLCFamily::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    bool empty = false;
    if (m_rule->blankPages) {
        // Only a program operation leaves erased pages alone; verify and
        // read still compare against the image's 0xFF bytes.
        const std::uint32_t* op = m_flashapi_p->CurrentOpGet();
        if (op && op[0] == HOST_OP_PROGRAM && data[0] && std::memcmp(data[0], m_pbBlankPage, m_page_sz_bytes) == 0) {
            empty = true;
            dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
        }
    } else {
        empty = block == 0 && Block0PageListed(page);
    }
    if (empty)
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    return rc;
}
