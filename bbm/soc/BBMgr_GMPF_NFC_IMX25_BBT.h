// "Generic MPF NFC IMX25 BBT": the i.MX25 form, always with tables. Its
// last partition keeps the table area, logical N - 1 .. N - 4, on the four
// highest good blocks of its top (each at most four blocks down); pages 1
// and up of the two table blocks are programmed blank; nothing is
// pre-programmed, and the traces go to the console.
#pragma once
#include "ImxMpfBbt.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public ImxMpfBbt {
public:
    static const ImxMpfStyle kStyle;
    static const PartitionLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_GMPF_NFC_IMX25_BBT(Args... args) : ImxMpfBbt(kStyle, kLayout, "bbm\\BBMgr_GMPF_NFC_IMX25_BBT", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GMPF_NFC_IMX25_BBT>(params); }

    ~BBMgr_GMPF_NFC_IMX25_BBT() override;
};
