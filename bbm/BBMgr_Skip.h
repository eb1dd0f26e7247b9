// "Skip Bad Blocks": the n-th logical block lies on the n-th good block of
// each socket. The base of many skip and partition schemes, which replace
// the three-argument translation to change the rule.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    BBMgr_Skip(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
               unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
               unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip>(params); }

    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip() override;

    // The skip rule from a start block; unlike the base rule it refuses a
    // result past the device on every socket, in the job or not.
    virtual void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start);
};
