// "1000 Logical Block Skip 2.0": zone z holds logical blocks 1000z to
// 1000z + 999, with no per-zone bad-block limit of its own.
#pragma once
#include "BBMgr_ZoneSkip.h"

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_ZoneSkip {
public:
    static const ZoneSkipStyle kStyle;

    BBMgr_2_1000_LogBlock_Skip(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                               unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_2_1000_LogBlock_Skip>(params);
    }

    void Initialize() override;
};
