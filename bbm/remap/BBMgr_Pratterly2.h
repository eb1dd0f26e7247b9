// "Pratterly2" (0x33): three language regions of 398 blocks below a final
// area of 330 blocks; the small regions are seven of 2 blocks and one of 3
// from block 65, and the address table of image block 79 moves into the
// third block of the 3-block region (logical 81), its codes into block 80.
#pragma once
#include "Pratterly2SchemeBase.h"

class BBMgr_Pratterly2 : public Pratterly2SchemeBase {
public:
    BBMgr_Pratterly2(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                     unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                     unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Pratterly2>(params); }

    static const pratterly2::Layout kLayout;
    static constexpr std::uint32_t kLanguages = 3;
};
