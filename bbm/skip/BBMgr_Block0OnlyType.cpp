#include "BBMgr_Block0OnlyType.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Block0OnlyType, 74, 0xD1, "Block 0 Only")

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(unsigned long dev_blocks, unsigned long img_blocks,
                                           unsigned long pages_per_blk, unsigned long blk_bad_max,
                                           unsigned long page_size, unsigned long spare_size,
                                           FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                           unsigned long die_start_addr, unsigned long die_img_start_addr,
                                           unsigned long die_end_addr, unsigned long die_img_end_addr,
                                           unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                 dev_max_img_size, bb_mark_offset)
{
    dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

void BBMgr_Block0OnlyType::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    BBMgr_Skip::Initialize();
    // Only block 0 stays in the program selection. The device's last block
    // is switched out as well: with an image as large as the device it
    // would otherwise be translated past the end of any device that has a
    // bad block. The erase selection stays as the host set it.
    m_flashapi_p->BlockSelectSet(1, 0, 1);
    for (std::uint32_t b = 1; b < m_dev_blocks; ++b) m_flashapi_p->BlockSelectSet(1, b, 0);
    m_flashapi_p->BlockSelectCommit();
}

std::uint32_t BBMgr_Block0OnlyType::NumBlocksProgGet()
{
    // Bad blocks are not subtracted: only block 0 is ever programmed.
    return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

std::uint32_t BBMgr_Block0OnlyType::NumBlocksReadGet() { return NumBlocksProgGet(); }
