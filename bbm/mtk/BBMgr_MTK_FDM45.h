// "MTK NAND FDM 4.5": the MTK layout with a window size per code
// partition, the ECC2 spare layout ("Version" 2) and, with bit 0 of
// "Feature set" clear, a three-page partition header and fixed physical
// windows for the later code partitions.
#pragma once
#include "MtkSchemeBase.h"

class BBMgr_MTK_FDM45 : public MtkSchemeBase {
public:
    BBMgr_MTK_FDM45(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                    unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                    FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                    unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                    unsigned long dev_max_img_size, unsigned long bb_mark_offset);
    ~BBMgr_MTK_FDM45() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_FDM45>(params); }

    // MTK ECC2: 3 bytes of 256, 2 bytes of 8.
    static void make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data);
    static void make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data);
};
