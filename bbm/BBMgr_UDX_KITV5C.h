// "UDX File System for KITV5C": plain skipping of bad blocks for a file
// system whose blocks 0 (MBBS) and 1 (IFBS) hold its management data: a
// socket with either of them bad is failed. Factory marks are looked for in
// the low bytes of spare words 0, 1 and 5.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_UDX_KITV5C : public SkipSchemeBase {
public:
    BBMgr_UDX_KITV5C(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                     unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                     unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_UDX_KITV5C>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_UDX_KITV5C() override;

    // Codes per spare word: low byte of words 0, 1 and 5; end.
    static constexpr unsigned short kMarkCodes[7] = {3, 3, 0, 0, 0, 3, 15};
    static constexpr std::size_t kMarkArrayBytes = 18;

private:
    unsigned short* m_special_bbmark;
};
