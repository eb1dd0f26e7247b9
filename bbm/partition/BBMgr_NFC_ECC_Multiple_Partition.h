// "NFC MPF": the generic multi-partition layout for a NAND flash
// controller that keeps the factory mark of 8-bit devices in spare byte 53
// besides byte 0; bad blocks are programmed with zeros. Its own 64-entry
// mark array, always offered:
//
//   8-bit:  entry 0 = 3, entry 53 = 3, entry 54 = 15 (end), others 0
//   16-bit: entries 0..6 = 1, 0, 0, 0, 0, 1, 15
#pragma once
#include "BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    static constexpr std::size_t kNfcMarkEntries = 64;
    static constexpr std::size_t kNfcMarkByte = 53;

    // The fourteen constructor values of BadBlockMgr, in their order; an
    // unsupported bus width raises 553 already here.
    template <class... Args>
    explicit BBMgr_NFC_ECC_Multiple_Parition(Args... args) : BBMgr_GenericMPF(args...)
    {
        BuildNfcMarks();
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_NFC_ECC_Multiple_Parition>(params);
    }

    ~BBMgr_NFC_ECC_Multiple_Parition() override = default;

    int FillBadBlocksWithZeros() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;

private:
    void BuildNfcMarks();

    unsigned short m_pwNfcSpecialBBmark[kNfcMarkEntries] = {};
};
