// "Monahans with InternalECC": the 'NR' relocation rule on devices whose
// own ECC protects every block; with "Spare area" the table page leaves the
// device's ECC bytes (spare 8 + 16s ... 15 + 16s) erased.
#pragma once
#include "MonahansRelocation.h"

class BBMgr_Monahans_InternalECC : public MonahansRelocation {
public:
    template <class... A>
    explicit BBMgr_Monahans_InternalECC(A... a)
        : MonahansRelocation(a..., "bbm\\BBMgr_Monahans_InternalECC", "BBMgr_Monahans_InternalECC")
    {
        m_dwCodeMainMax = 4 * kSectorBytes;
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Monahans_InternalECC>(params);
    }
    bool QueryExpOnChipECCState(int) override { return true; }

protected:
    void WriteTableCode(unsigned char* page) override { EraseOnChipEccBytes(page); }
};
