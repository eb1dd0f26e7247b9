#include "BBMgr_Datalight_v33.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Datalight_v33";

BB_SCHEME_REGISTER_UNIT(BBMgrDatalight_v33, BBMgr_Datalight_v33, 71, 0xCE, "Datalight FlashFX Pro 3.3")

namespace {
constexpr FlashFxHeaderBase::Style kStyle{2, false, 24};
}  // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(unsigned long dev_blocks, unsigned long img_blocks,
                                       unsigned long pages_per_blk, unsigned long blk_bad_max,
                                       unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                                       unsigned char dev_word_bits, unsigned long die_start_addr,
                                       unsigned long die_img_start_addr, unsigned long die_end_addr,
                                       unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                       unsigned long bb_mark_offset)
    : BBMgrDatalight_v33(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                         dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                         dev_max_img_size, bb_mark_offset, kSrc)
{
}

BBMgrDatalight_v33::BBMgrDatalight_v33(unsigned long dev_blocks, unsigned long img_blocks,
                                       unsigned long pages_per_blk, unsigned long blk_bad_max,
                                       unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                                       unsigned char dev_word_bits, unsigned long die_start_addr,
                                       unsigned long die_img_start_addr, unsigned long die_end_addr,
                                       unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                       unsigned long bb_mark_offset, const char* src)
    : FlashFxHeaderBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                        dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                        dev_max_img_size, bb_mark_offset, src, kStyle)
{
}

BBMgrDatalight_v33::~BBMgrDatalight_v33() { dbgprintf("BBMgrDatalight_v33: dtor\n"); }

void BBMgrDatalight_v33::Initialize()
{
    ReadSizes();
    dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_serial));
    BadBlockMgr::Initialize();
    AllocateHeaders();
    LogAndSelect();
}
