// "Datalight FlashFX Pro 3.3": the dBBM5.00 design with a reserved area of
// 24 blocks in 1024 (or "BB: max allowed"), the header in logical block
// I - 2 on the lower of the two top-most good blocks.
#pragma once
#include "FlashFxHeaderBase.h"

class BBMgrDatalight_v33 : public FlashFxHeaderBase {
public:
    BBMgrDatalight_v33(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                       unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                       unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrDatalight_v33>(params); }

    void Initialize() override;
    ~BBMgrDatalight_v33() override;

protected:
    // For the variant: its source name.
    BBMgrDatalight_v33(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                       unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                       unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src);
};
