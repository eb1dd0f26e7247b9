// "FlashFX Pro 3.0 with MarvelECC": the FlashFX Pro 3.0 layout with its own
// top-down map rule (a good top block above a bad one is taken out with
// it; replacements handed out downwards from below the BMP pair) and the
// Monahans 6-byte ECC of every 512-byte sector of the BMP page at spare
// bytes 40 + 6s (byte pairs exchanged on a 16-bit bus).
#pragma once
#include "FlashFxBmpBase.h"

class BBMgrDatalight_v3MVECC : public FlashFxBmpBase {
public:
    BBMgrDatalight_v3MVECC(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                           unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                           FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                           unsigned long die_img_start_addr, unsigned long die_end_addr,
                           unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                           unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrDatalight_v3MVECC>(params); }

    void Initialize() override;
    ~BBMgrDatalight_v3MVECC() override;
    bool BMPBufferGenerate() override;

private:
    void WriteSectorEcc(int lane);
};
