// "FlashFX Pro 3.3 with BCM5892": the FlashFX Pro 3.3 layout whose header
// pages carry what the controller reads in their spare area (little-endian
// image; other bytes keep the image's):
//
//   main   status 0x0F  signature 42 64 D9 12  sector codes    spare code
//   512    byte 4       bytes 0-3              3 from the      2 after them,
//   2048   byte 1       bytes 2-5              ECC position    over bytes 0-7 / 0-31
#pragma once
#include "BBMgr_Datalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    BBMgrDatalight_v33_BCM5892(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                               unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgrDatalight_v33_BCM5892>(params);
    }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override { return BBMgrDatalight_v33::BadBlocksReadNotify(); }
    ~BBMgrDatalight_v33_BCM5892() override;

private:
    void WriteSpare(unsigned char* page);

    std::uint16_t m_ecc_pos = 32;
};
