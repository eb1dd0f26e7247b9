// "Monahans with BCH ECC": "Monahans BBM" with the boot-ROM BCH parity in
// place of the 6-byte ECC (spare 32 ... 61, reversed); on a 16-bit bus the
// parity is taken over the page in 8-bit byte order.
#pragma once
#include "MonahansRelocation.h"

class BBMgr_Monahans_with_BCH_ECC : public MonahansRelocation {
public:
    template <class... A>
    explicit BBMgr_Monahans_with_BCH_ECC(A... a)
        : MonahansRelocation(a..., "bbm\\BBMgr_Monahans_with_BCH_ECC", "BBMgr_Monahans")
    {
        m_dwCodeMainMin = 4 * kSectorBytes;   // the parity covers 2080 bytes of the page
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Monahans_with_BCH_ECC>(params);
    }

protected:
    void WriteTableCode(unsigned char* page) override { WriteBootRomParity(page, true); }
};
