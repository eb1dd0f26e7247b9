// "BBM_ReadBack": for reading a master device into an image ("Load Master",
// "Read Job"). No skipping: a window of chip blocks chosen by settings is
// read either at its own place in the image or moved to image block 0; bad
// blocks get no data unless they are to be read too; an optional special
// bad-block-mark position. Program and verify use the same addressing.
//
// Settings ("BBM RB: ..."): Read Bad Blocks, Move Read Blocks, Read Chip
// Blocks From, Total Read Blocks, BB Mark Style, BB Mark Location.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ReadBack>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_ReadBack() override;

private:
    // The chip block that image (logical) block `block` stands for.
    std::uint64_t ChipBlock(unsigned long block) const;
    // The first lane whose bad-block list holds chip block `chip`, or -1.
    int BadOnLane(std::uint64_t chip) const;
    void ReadSettings();
    void BuildMarkArray(unsigned long style);
    void PostSummary();

    bool m_bReadBadBlocks = false;
    bool m_bMoveReadBlocks = false;
    std::uint32_t m_dwReadFrom = 0;
    std::uint32_t m_dwReadTotal = 0;
    bool m_bDefaultBBMark = true;
    unsigned short* m_pwSpecialBBmark = nullptr;
};
