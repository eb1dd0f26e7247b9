// "TI X-Loader and FFX3.0": two boot images in fixed windows, each filled
// from the window's start skipping bad blocks into its padding, then a
// FlashFX 3.0 file-system partition from block F to the image's end,
// remapped into the reserved area (R as the engine gives it) by the
// top-down rule, its BMP page relative to F.
//
//   0 .. S1-1 | window 1 S1 .. (C1 blocks, padding) | window 2 S2 .. (C2, padding) | F .. file system
#pragma once
#include <cstdint>

#include "FlashFxBmpBase.h"

class BBMgr_TI_XL_FFX3 : public FlashFxBmpBase {
public:
    BBMgr_TI_XL_FFX3(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                     unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                     unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_TI_XL_FFX3>(params); }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    bool HasSpecialBBmark() override { return false; }
    unsigned short* GetSpecialBBmark() override { return nullptr; }
    ~BBMgr_TI_XL_FFX3() override;
    bool BMPBufferGenerate() override;

private:
    // Fills every lane's window map.
    void MapBlocks();
    // The physical block of logical block `logical` of an area walked from
    // `start` on a lane.
    std::uint32_t Walk(int lane, std::uint32_t start, std::uint32_t offset) const;
    bool WalksStayInside(int lane) const;

    std::uint32_t m_s1 = 0, m_c1 = 52, m_s2 = 53, m_c2 = 56, m_f = 165;
    std::uint32_t m_p1 = 0, m_p2 = 0;
    std::uint32_t* m_window[MAX_SOCKET_NUM] = {};
};
