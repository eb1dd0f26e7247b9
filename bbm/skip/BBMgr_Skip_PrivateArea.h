// "Skip Bad Blocks within PrivateArea": only the first part of the image,
// the private area of "Blocks of Private Area" blocks, is laid out, skip
// mapped from block 0 (with the skip scheme's three-argument translation
// slot). Large-page devices (64 spare words per page) only.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Skip_PRA : public SkipSlotSchemeBase {
public:
    using SkipSlotSchemeBase::SkipSlotSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_PRA>(params); }

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override;
    ~BBMgr_Skip_PRA() override;

private:
    std::uint32_t m_dwPrivateAreaBlocks = 0;
};
