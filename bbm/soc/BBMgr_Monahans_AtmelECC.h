// "Monahans with AtmelECC": "Monahans BBM" with two 3-byte Hamming codes
// per sector at spare 40 + 6s; "ECC Byte Swap Enable" keeps their natural
// byte order on a 16-bit bus.
#pragma once
#include "MonahansRelocation.h"

class BBMgr_Monahans_AtmelECC : public MonahansRelocation {
public:
    template <class... A>
    explicit BBMgr_Monahans_AtmelECC(A... a)
        : MonahansRelocation(a..., "bbm\\BBMgr_Monahans_AtmelECC", "BBMgr_Monahans_AtmelECC")
    {
        m_dwCodeMainMax = 4 * kSectorBytes;
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Monahans_AtmelECC>(params); }

protected:
    void ReadSchemeSettings() override;
    void WriteTableCode(unsigned char* page) override
    {
        WriteTwoThreeByteCode(page, m_dev_word_size == 2 && !m_bEccByteSwap);
    }

private:
    bool m_bEccByteSwap = false;
};
