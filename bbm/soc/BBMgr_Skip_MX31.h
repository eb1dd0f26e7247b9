// "Skip_MX31": the i.MX31 boot layout (ImxBootSkip.h) on pages of 2048 + 64
// bytes. The table is eight pages; each of their four 528-byte NFC sectors
// carries the i.MX31 NFC Hamming codes of its data and of its first three
// spare bytes, recomputed per lane after the block numbers are patched.
#pragma once
#include "ImxBootSkip.h"

class BBMgr_Skip_MX31 : public ImxBootSkipBase {
public:
    BBMgr_Skip_MX31(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                    unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                    FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                    unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                    unsigned long dev_max_img_size, unsigned long bb_mark_offset);
    ~BBMgr_Skip_MX31() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MX31>(params); }

protected:
    void PatchLaneTable(int lane, std::uint8_t* copy) override;
};
