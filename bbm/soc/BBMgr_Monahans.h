// "Monahans BBM": the 'NR' relocation rule; with "Spare area" the table
// page carries the Monahans 6-byte ECC of each sector at spare 40 + 6s.
#pragma once
#include "MonahansRelocation.h"

class BBMgr_Monahans : public MonahansRelocation {
public:
    template <class... A>
    explicit BBMgr_Monahans(A... a)
        : MonahansRelocation(a..., "bbm\\BBMgr_Monahans", "BBMgr_Monahans")
    {
        m_dwCodeMainMax = 4 * kSectorBytes;   // four sectors' codes fill the spare
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Monahans>(params); }

protected:
    void WriteTableCode(unsigned char* page) override { WriteSixByteCode(page); }
};
