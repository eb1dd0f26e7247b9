// "MPF MECC": the i.MX35 scheme with its own texts and the 4-byte sector
// code (ComputeECC_V1) at bytes 519 .. 522 of each table sector, 0xFF
// after it; its self-test checks the erased sector against FF FF FF FF.
#pragma once
#include "ImxMpfBbt.h"

class BBMgr_MPF_MECC : public ImxMpfBbt {
public:
    static const ImxMpfStyle kStyle;
    static const PartitionLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_MPF_MECC(Args... args) : ImxMpfBbt(kStyle, kLayout, "bbm\\BBMgr_MPF_MECC", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_MECC>(params); }

    ~BBMgr_MPF_MECC() override;
};
