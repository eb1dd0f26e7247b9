#include "BBMgr_MTK_FDM45.h"

#include "BBSchemeRegistry.h"
#include "MtkCodes.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MTK_FDM45, 55, 0x9d, "MTK NAND FDM 4.5")

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                 unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                 FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                                 unsigned long die_img_start_addr, unsigned long die_end_addr,
                                 unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                 unsigned long bb_mark_offset)
    : MtkSchemeBase(Form::Fdm45, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                    flashapi_p, dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                    dev_max_img_size, bb_mark_offset)
{
    dbgprintf("BBMgr_MTK_FDM45: ctor\n");
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

void BBMgr_MTK_FDM45::make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data)
{
    codes::MtkEcc2Of256(data, ecc);
}

void BBMgr_MTK_FDM45::make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data) { codes::MtkEcc2Of8(data, ecc); }
