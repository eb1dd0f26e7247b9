// "None": every logical block lies on the physical block of the same
// number, and nothing is checked after detection.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    BBMgr_None(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
               unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
               unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_None>(params); }

    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_None() override;
};
