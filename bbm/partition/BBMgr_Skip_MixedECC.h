// "Skip with mixed ECC" (0x103):
// The QMP layout (0x1a) whose blocks from "QMP Partition 2 Start" on are
// written with the device's on-chip ECC; its mark array (one entry per
// spare byte) is built but not offered.
#pragma once
#include "QmpCopyScheme.h"

class BBMgr_Skip_MixedECC : public QmpCopyScheme {
public:
    static const QmpCopyStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_MixedECC(Args... args) : QmpCopyScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MixedECC>(params); }

    bool QueryExpOnChipECCState(int block) override;
};
