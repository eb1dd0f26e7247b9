#include "BBMgr_GBBM22_TREV.h"

#include "BBSchemeRegistry.h"

static const char* const kSrc = "bbm\\BBMgr_GBBM22_TREV";

BB_SCHEME_REGISTER(BBMgr_GBBM22_TREV, 30, 0x70, "TREV GBBM v2.2")

BBMgr_GBBM22_TREV::BBMgr_GBBM22_TREV(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                     unsigned long die_start_addr, unsigned long die_img_start_addr,
                                     unsigned long die_end_addr, unsigned long die_img_end_addr,
                                     unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_GBBM22_XKDImageFormat(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                                  flashapi_p, dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr,
                                  die_img_end_addr, dev_max_img_size, bb_mark_offset, kSrc,
                                  "BBMgr_GBBM22_TREV::ctor\n", "BBMgr_GBBM22_TREV: dtor\n")
{
}

int BBMgr_GBBM22_TREV::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                   ImagePageInfo& window)
{
    CheckPageRange(block, page);
    // The image's first page rebuilds the PCB pages (its answer unused).
    if (block == 0 && page == 0) PCBBufferGenerate();
    return BBMgr_GBBM22_XKDImageFormat::PageDataGet(block, page, mode, data, window);
}
