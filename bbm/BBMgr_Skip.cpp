#include "BBMgr_Skip.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip";

// The same class serves three catalogue entries.
BB_SCHEME_REGISTER(BBMgr_Skip, 2, 0x1, "Skip Bad Blocks")
BB_SCHEME_REGISTER(BBMgr_Skip, 62, 0xB5, "Skip with Atmel BBM Largepage")
BB_SCHEME_REGISTER(BBMgr_Skip, 124, 0x116, "Skip With 3 ByteECC")

BBMgr_Skip::BBMgr_Skip(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                       unsigned long die_img_start_addr, unsigned long die_end_addr,
                       unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                       unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset)
{
}

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip::BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::uint64_t p = SkipRuleTranslate(m_bad_blk_list[i], ListedInList(i), logical, start);
        if (p >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
        physical[i] = static_cast<unsigned long>(p);
    }
}

std::uint32_t BBMgr_Skip::NumBlocksProgGet()
{
    // Unsigned on purpose: a maximum beyond the device offers the image size.
    const std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
