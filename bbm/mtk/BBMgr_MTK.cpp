#include "BBMgr_MTK.h"

#include "BBSchemeRegistry.h"
#include "MtkCodes.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MTK, 35, 0x63, "MTK File Trans format")

BBMgr_MTK::BBMgr_MTK(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                     unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                     unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : MtkSchemeBase(Form::FileTrans, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                    flashapi_p, dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                    dev_max_img_size, bb_mark_offset)
{
    dbgprintf("BBMgr_MTK: ctor\n");
}

BBMgr_MTK::~BBMgr_MTK() { dbgprintf("BBMgr_MTK: dtor\n"); }

void BBMgr_MTK::GetECCVal(const unsigned char* data, unsigned char* ecc) { codes::MtkHammingEcc512(data, ecc); }
