// "Pellivar Navigation large blocks": plain skipping from block 0, and a
// special bad-block-mark array that tells the engine where the factory
// mark sits: spare byte 5 (low byte of spare word 5) on an 8-bit bus, the
// whole first spare word on a 16-bit bus.
#pragma once
#include "BBMgr_NavSkipFamily.h"

class BBMgr_Pellivar_Nav_Skip : public BBMgr_NavSkipFamily {
public:
    // The array always has this many entries, whatever the spare size; the
    // last one is the end code.
    static constexpr unsigned kMarkEntries = 64;

    BBMgr_Pellivar_Nav_Skip(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                            unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                            FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                            unsigned long die_img_start_addr, unsigned long die_end_addr,
                            unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                            unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Pellivar_Nav_Skip>(params); }

    void Initialize() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_Pellivar_Nav_Skip() override;

private:
    unsigned short* m_pwSpecialBBmark;
};
