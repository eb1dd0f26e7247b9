// "Datalight FlashFX Tera": the dBBM5.00 design with a reserved area of 20
// blocks in 1024 (or "BB: max allowed"), the header in the image's last
// block on the top-most good block, and on every header page a fixed spare
// layout with the controller's sector codes from "ECC store from":
//
//   main   bytes 0-5            0xC2 at      sector codes
//   512    42 64 D9 12 0F FF    11, 12       3 from the ECC position
//   2048   FF 0F 42 64 D9 12    44, 45       3 per sector from it
#pragma once
#include "FlashFxHeaderBase.h"

class BBMgr_Datalight_FlashFX_Tera : public FlashFxHeaderBase {
public:
    BBMgr_Datalight_FlashFX_Tera(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                 unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                 FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                                 unsigned long die_img_start_addr, unsigned long die_end_addr,
                                 unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                 unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Datalight_FlashFX_Tera>(params);
    }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    ~BBMgr_Datalight_FlashFX_Tera() override;

private:
    std::uint32_t m_ecc_pos = 32;
};
