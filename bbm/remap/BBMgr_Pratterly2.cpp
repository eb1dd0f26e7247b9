#include "BBMgr_Pratterly2.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Pratterly2, 9, 0x33, "Pratterly2")

namespace {

using namespace pratterly2;

constexpr SmallRegion kSmall[] = {{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {3, 2}};
constexpr SkipArea kAreas[] = {{193, true}, {449, true}, {513, false}};
constexpr FixedTable kTables[] = {{79, 80, 81}};

}  // namespace

const Layout BBMgr_Pratterly2::kLayout = {
    "bbm\\BBMgr_Pratterly2", "BBMgr_Pratterly2: dtor\n", kSmall, 192, kAreas, 330, kTables,
    /* fixedSlot */ 90, /* languageSlot */ 0,
};

BBMgr_Pratterly2::BBMgr_Pratterly2(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                   unsigned long die_start_addr, unsigned long die_img_start_addr,
                                   unsigned long die_end_addr, unsigned long die_img_end_addr,
                                   unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : Pratterly2SchemeBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                           dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                           dev_max_img_size, bb_mark_offset, kLayout, kLanguages)
{
}
