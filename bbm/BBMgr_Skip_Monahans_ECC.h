// "Skip With Monahans ECC": despite its name no spare-area code is written;
// the plain skip layout with its own copy of the skip operations.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Skip_Monahans_ECC : public SkipSchemeBase {
public:
    BBMgr_Skip_Monahans_ECC(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                            unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                            FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                            unsigned long die_img_start_addr, unsigned long die_end_addr,
                            unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                            unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_Monahans_ECC>(params); }

    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip_Monahans_ECC() override;

    // The skip rule from a start block, in the position BBMgr_Skip has it.
    virtual void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start);
};
