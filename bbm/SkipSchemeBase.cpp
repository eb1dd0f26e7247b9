#include "SkipSchemeBase.h"

#include "SkipLanes.h"

static const char* const kSrc = "bbm\\SkipSchemeBase";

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

void SkipSchemeBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    SkipTranslate(logical, physical, 0);
}

std::uint32_t SkipSchemeBase::NumBlocksProgGet() { return SkipBlocksOffered(); }

std::uint32_t SkipSchemeBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

void SkipSlotSchemeBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    BlockNumTranslate(logical, physical, 0);
}

void SkipSlotSchemeBase::BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start)
{
    SkipTranslate(logical, physical, start);
}
