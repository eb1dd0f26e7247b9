// "Generic MPF NFC BBT ECC": the i.MX35 form. "BBT Enabled" 0 (also when
// absent) writes the tables and lays the last partition out from its top;
// "Debug Messages in Eventlog" (default 1) gates the trace lines. Block
// N - 1 is programmed before the others; Reed-Solomon sector code.
#pragma once
#include "ImxMpfBbt.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public ImxMpfBbt {
public:
    static const ImxMpfStyle kStyle;
    static const PartitionLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_GMPF_NFC_IMX35_BBT(Args... args) : ImxMpfBbt(kStyle, kLayout, "bbm\\BBMgr_GMPF_NFC_IMX35_BBT", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GMPF_NFC_IMX35_BBT>(params); }

    ~BBMgr_GMPF_NFC_IMX35_BBT() override;
};
