// "FlashFX Pro 4.1 with OMAP": the FlashFX Pro 3.0 layout with spare byte
// 3 of BMP page 0 cleared and the device's on-chip ECC on for every block
// from "OMAP ECC Block Cnt" on.
#pragma once
#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    BBMgrDatalight_v41_OMAP(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                            unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                            FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                            unsigned long die_img_start_addr, unsigned long die_end_addr,
                            unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                            unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrDatalight_v41_OMAP>(params); }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
    bool QueryExpOnChipECCState(int block) override;
    ~BBMgrDatalight_v41_OMAP() override;

private:
    std::uint16_t m_ecc_store_pos = 2;   // only reported
    std::uint32_t m_on_chip_from = 4;
};
