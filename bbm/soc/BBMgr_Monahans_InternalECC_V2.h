// "Monahans with InternalECC V2": blocks below "OMAP ECC Block Cnt"
// (default 1, signed) go without the device's ECC, and the table page then
// carries the 6-byte ECC; with the count 0 or below it is "Monahans with
// InternalECC".
#pragma once
#include "MonahansRelocation.h"

class BBMgr_Monahans_InternalECC_V2 : public MonahansRelocation {
public:
    template <class... A>
    explicit BBMgr_Monahans_InternalECC_V2(A... a)
        : MonahansRelocation(a..., "bbm\\BBMgr_Monahans_InternalECC_V2", "BBMgr_Monahans_InternalECC_V2")
    {
        m_dwCodeMainMax = 4 * kSectorBytes;
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Monahans_InternalECC_V2>(params);
    }
    bool QueryExpOnChipECCState(int block) override { return block >= m_iOmapEccBlockCnt; }

protected:
    void ReadSchemeSettings() override;
    void WriteTableCode(unsigned char* page) override
    {
        if (m_iOmapEccBlockCnt > 0)
            WriteSixByteCode(page);
        else
            EraseOnChipEccBytes(page);
    }

private:
    std::int32_t m_iOmapEccBlockCnt = 1;
};
