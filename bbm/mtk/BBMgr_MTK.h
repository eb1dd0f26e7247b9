// "MTK File Trans format": the MTK code and file-system layout with the
// MTK Hamming code and the 16-bit spare sum on every page it builds.
#pragma once
#include "MtkSchemeBase.h"

class BBMgr_MTK : public MtkSchemeBase {
public:
    BBMgr_MTK(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
              unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
              unsigned char dev_word_bits, unsigned long die_start_addr, unsigned long die_img_start_addr,
              unsigned long die_end_addr, unsigned long die_img_end_addr, unsigned long dev_max_img_size,
              unsigned long bb_mark_offset);
    ~BBMgr_MTK() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK>(params); }

    // The 4-byte MTK Hamming code of 512 bytes.
    static void GetECCVal(const unsigned char* data, unsigned char* ecc);
};
