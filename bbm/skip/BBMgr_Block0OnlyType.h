// "Block 0 Only": plain skipping, with every block but block 0 switched out
// of programming, so that a job programs block 0 alone.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    BBMgr_Block0OnlyType(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                         unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                         FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                         unsigned long die_img_start_addr, unsigned long die_end_addr,
                         unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                         unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Block0OnlyType>(params); }

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Block0OnlyType() override;
};
