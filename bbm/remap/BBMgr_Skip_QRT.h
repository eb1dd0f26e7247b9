// "Skip with QRT": the skip layout, except that the image's last four
// logical blocks (the boot blocks) go to the four highest good blocks of
// each device, and page 0 of each boot block, a boot-table page, is patched
// per socket to name that socket's physical blocks and bad-block count,
// with the Hamming codes of its first four sectors recomputed.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Skip_QRT : public SkipSlotSchemeBase {
public:
    using SkipSlotSchemeBase::SkipSlotSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_QRT>(params); }

    void Initialize() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_Skip_QRT() override;

    using SkipSlotSchemeBase::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start) override;

    // The sector code of 256 16-bit words: 24 complemented line/column
    // parities, the low byte first on the page.
    unsigned long make_ecc_256word(const unsigned short* words);

    static constexpr std::uint32_t kBootBlocks = 4;

private:
    void PatchBootTable(int lane, std::uint8_t* page);

    unsigned char* m_lane_buf[MAX_SOCKET_NUM] = {};
    unsigned short* m_special_bbmark = nullptr;
};
