// "1000 Logical Block Skip": zone 0 holds 1001 logical blocks, every zone may
// have at most 22 bad blocks, and the "Bad Block Marker Offset" option moves
// the factory mark of 2048-word pages to spare word 53.
#pragma once
#include "BBMgr_ZoneSkip.h"

class BBMgr_1000_Logical_Block_Skip : public BBMgr_ZoneSkip {
public:
    static const ZoneSkipStyle kStyle;
    static constexpr std::uint32_t kZoneBadMax = 22;

    BBMgr_1000_Logical_Block_Skip(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                  unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                  FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                  unsigned long die_start_addr, unsigned long die_img_start_addr,
                                  unsigned long die_end_addr, unsigned long die_img_end_addr,
                                  unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_1000_Logical_Block_Skip>(params);
    }

protected:
    unsigned ZoneLimitCheck(bool* noneLeft) override;
};
