// "Skip with Specail Bad Block Mark": plain skipping, with the skip
// scheme's three-argument translation slot, plus a special
// bad-block-mark array that tells the engine which spare words carry the
// factory mark: words 0, 5 and the word the required setting "Bad Block
// Marker Offset" names, tested as the device width and "Bad Block Mark
// Masks" say.
#pragma once
#include <cstdint>

#include "SkipSchemeBase.h"

class BBMgr_Skip_BBMark : public SkipSlotSchemeBase {
public:
    static constexpr std::uint32_t kMarkWords = 32;     // codes in the array
    static constexpr std::uint32_t kEndWord = kMarkWords - 1;

    using SkipSlotSchemeBase::SkipSlotSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_BBMark>(params); }

    void Initialize() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_Skip_BBMark() override;

private:
    void BuildMarkArray();

    unsigned short* m_special_bbmark = nullptr;
};
