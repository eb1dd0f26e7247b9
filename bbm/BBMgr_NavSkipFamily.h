// The navigation-device skip schemes: plain skipping from block 0 with page
// data straight from the image window. Unlike BBMgr_Skip they add no
// translation slot of their own; the rule sits in the two-argument form.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_NavSkipFamily : public SkipSchemeBase {
public:
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;

protected:
    BBMgr_NavSkipFamily(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                        unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                        FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                        unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                        unsigned long dev_max_img_size, unsigned long bb_mark_offset);
};
