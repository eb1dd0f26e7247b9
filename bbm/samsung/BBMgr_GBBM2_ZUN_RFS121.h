// "Samsung GBBM2.2 For ZUN File": the GBBM v2.2 layout with the partition
// list ending at its first missing setting (Start and Length optionally in
// bytes), one-part maps, the LOCKPCHD page naming the first LPCB, a 4-byte
// code in the spare of 2048-byte pages, and the PCB blocks read back.
#pragma once
#include "Gbbm22Base.h"

class BBMgr_GBBM2_ZUN_RFS121 : public Gbbm22Base {
public:
    BBMgr_GBBM2_ZUN_RFS121(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                           unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                           FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                           unsigned long die_img_start_addr, unsigned long die_end_addr,
                           unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                           unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GBBM2_ZUN_RFS121>(params); }

    void Initialize() override;
    std::uint32_t NumBlocksReadGet() override { return m_data_blocks + 6; }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    ~BBMgr_GBBM2_ZUN_RFS121() override;
    bool PCBBufferGenerate() override;

    // The 4-byte spare code of large pages (512 bytes in).
    static void GetECC(const unsigned char* data, unsigned char* code);

protected:
    void LargePageCode(const unsigned char* page, unsigned char* at) override { GetECC(page, at); }
};
