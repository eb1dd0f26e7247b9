#include "BBMgr_NavSkipFamily.h"

BBMgr_NavSkipFamily::BBMgr_NavSkipFamily(unsigned long dev_blocks, unsigned long img_blocks,
                                         unsigned long pages_per_blk, unsigned long blk_bad_max,
                                         unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                                         unsigned char dev_word_bits, unsigned long die_start_addr,
                                         unsigned long die_img_start_addr, unsigned long die_end_addr,
                                         unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                         unsigned long bb_mark_offset)
    : SkipSchemeBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset)
{
}

void BBMgr_NavSkipFamily::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    SkipTranslate(logical, physical, 0);
}

std::uint32_t BBMgr_NavSkipFamily::NumBlocksProgGet() { return SkipBlocksOffered(); }

std::uint32_t BBMgr_NavSkipFamily::NumBlocksReadGet() { return NumBlocksProgGet(); }
