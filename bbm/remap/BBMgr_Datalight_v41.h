// "Datalight FlashFX Pro 4.1": the FlashFX Pro 3.0 layout whose BMP page 0
// carries, in its spare area, a block-status byte and two copies of the
// Datalight code of its sectors (3 bytes each: bits 14-21, bits 6-13, bits
// 0-5 shifted up by two with the two low bits set).
#pragma once
#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    BBMgrDatalight_v41(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                       unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                       unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrDatalight_v41>(params); }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
    ~BBMgrDatalight_v41() override;

private:
    void WriteHeaderSpare(unsigned char* page);

    std::uint16_t m_ecc1_pos = 12;
    std::uint16_t m_ecc2_pos = 8;
    std::uint16_t m_status_pos = 7;
    bool m_hw_ecc = false;
    bool m_header_ecc = true;
};
