#include "SkipSchemeBase.h"

#include "SkipLanes.h"

static const char* const kSrc = "bbm\\SkipSchemeBase";

SkipSchemeBase::SkipSchemeBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                               unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_word_bits,
                  die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size, bb_mark_offset)
{
}

void SkipSchemeBase::SkipTranslate(unsigned long logical, unsigned long* physical, unsigned long start)
{
    std::uint32_t listed[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) listed[i] = ListedInList(i);
    if (!SkipRuleAllLanes(m_bad_blk_list, listed, logical, start, m_dev_blocks, physical))
        m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
}

std::uint32_t SkipSchemeBase::SkipBlocksOffered() const
{
    const std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}
