// "TREV GBBM v2.2": the XKD GBBM v2.2 layout whose PCB pages are built
// again whenever the first page of the image is asked for.
#pragma once
#include "BBMgr_GBBM22_XKDImageFormat.h"

class BBMgr_GBBM22_TREV : public BBMgr_GBBM22_XKDImageFormat {
public:
    BBMgr_GBBM22_TREV(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                      unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                      FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                      unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                      unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GBBM22_TREV>(params); }

    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
};
