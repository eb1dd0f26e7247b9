// "Datalight FlashFX Pro 3.0": the BMP design with a reserved area of
// 24 blocks in 1024, the BMP pair on the highest two adjacent good
// reserved blocks and the bad user blocks replaced from the top down.
#pragma once
#include "FlashFxBmpBase.h"

class BBMgrDatalight_v3 : public FlashFxBmpBase {
public:
    BBMgrDatalight_v3(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                      unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                      FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                      unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                      unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrDatalight_v3>(params); }

    void Initialize() override;
    ~BBMgrDatalight_v3() override;
    bool BMPBufferGenerate() override;
    // Fills a lane's map (bad reserved blocks, the BMP pair, the
    // replacements, searched from the top or from below the pair) and
    // answers the higher BMP block; when no adjacent good pair exists the
    // answer is the top block and its entry is not marked as a BMP block.
    virtual std::uint32_t BlockMapGenerate(int lane, std::uint32_t* map, bool from_top);

protected:
    // For the schemes that derive from this one: their source name.
    BBMgrDatalight_v3(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                      unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                      FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                      unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                      unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src);
};
