// "Skip Bad Blocks within PrivateArea": only the first part of the image,
// the private area of "Blocks of Private Area" blocks, is laid out, skip
// mapped from block 0. Large-page devices (64 spare words per page) only.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Skip_PRA : public SkipSchemeBase {
public:
    BBMgr_Skip_PRA(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                   unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                   unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_PRA>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip_PRA() override;

    // The skip rule from a start block, in the position BBMgr_Skip has it.
    virtual void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start);

private:
    std::uint32_t m_dwPrivateAreaBlocks;
};
