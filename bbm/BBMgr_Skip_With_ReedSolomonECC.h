// "Skip With ReedSolomonECC": the plain skip layout offering one logical
// block more; no spare-area code is written.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    BBMgr_Skip_With_ReedSolomonECC(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                                   unsigned long die_img_start_addr, unsigned long die_end_addr,
                                   unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                   unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Skip_With_ReedSolomonECC>(params);
    }

    std::uint32_t NumBlocksProgGet() override;
    ~BBMgr_Skip_With_ReedSolomonECC() override;
};
