#include "BBMgr_2_1000_LogBlock_Skip.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_2_1000_LogBlock_Skip, 13, 0x36, "1000 Logical Block Skip 2.0")

const ZoneSkipStyle BBMgr_2_1000_LogBlock_Skip::kStyle = {"BBMgr_2_1000_LogBlock_Skip", false};

BBMgr_2_1000_LogBlock_Skip::BBMgr_2_1000_LogBlock_Skip(
    unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk, unsigned long blk_bad_max,
    unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
    unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
    unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_ZoneSkip(kStyle, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset)
{
}

void BBMgr_2_1000_LogBlock_Skip::Initialize()
{
    // This style learns its zones only now.
    SetZones();
    BBMgr_ZoneSkip::Initialize();
}
