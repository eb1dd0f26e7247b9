// The skip machinery that schemes not built on BBMgr_Skip carry as their own
// copy: the strict skip translation (a result past the device on any lane,
// in the job or not, is refused) and the number of blocks a skip layout
// offers. The class adds no virtual operation and writes no destructor
// line, so a scheme on it keeps the slot layout and the console trace of a
// class derived from BadBlockMgr directly.
#pragma once
#include "BadBlockMgr.h"

class SkipSchemeBase : public BadBlockMgr {
public:
    SkipSchemeBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                   unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                   unsigned long dev_max_img_size, unsigned long bb_mark_offset);

protected:
    // The skip rule from `start` on every lane; error 40 (no text) when a
    // lane's result reaches the device block count.
    void SkipTranslate(unsigned long logical, unsigned long* physical, unsigned long start);
    // The smaller of the image blocks and the device blocks less the
    // bad-block maximum (unsigned, as BBMgr_Skip counts it).
    std::uint32_t SkipBlocksOffered() const;
};
