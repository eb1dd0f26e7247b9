// "Pellivar Navigation large blocks": plain skipping from block 0 (no
// translation slot of its own, as "Varnock Navigation Skip"), and a
// special bad-block-mark array that tells the engine where the factory
// mark sits: spare byte 5 (low byte of spare word 5) on an 8-bit bus, the
// whole first spare word on a 16-bit bus.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Pellivar_Nav_Skip : public SkipSchemeBase {
public:
    // The array always has this many entries, whatever the spare size; the
    // last one is the end code.
    static constexpr unsigned kMarkEntries = 64;

    using SkipSchemeBase::SkipSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Pellivar_Nav_Skip>(params); }

    void Initialize() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_Pellivar_Nav_Skip() override;

private:
    unsigned short* m_pwSpecialBBmark = nullptr;
};
