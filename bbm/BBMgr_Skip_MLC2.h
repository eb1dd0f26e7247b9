// "Skip bad blocks MLC2": pages 4 to 9, 126 and 127 of logical block 0 stay erased.
#pragma once
#include "BBMgr_MLCFamily.h"

class BBMgr_Skip_MLC2 : public BBMgr_MLCFamily {
public:
    BBMgr_Skip_MLC2(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                    unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                    FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                    unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                    unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MLC2>(params); }

    ~BBMgr_Skip_MLC2() override;
};
