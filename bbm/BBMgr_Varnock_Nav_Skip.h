// "Varnock Navigation Skip": plain skipping from block 0, no special mark.
#pragma once
#include "BBMgr_NavSkipFamily.h"

class BBMgr_Varnock_Nav_Skip : public BBMgr_NavSkipFamily {
public:
    BBMgr_Varnock_Nav_Skip(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                           unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                           FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                           unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                           unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Varnock_Nav_Skip>(params); }

    ~BBMgr_Varnock_Nav_Skip() override;
};
