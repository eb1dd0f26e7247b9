// "Qualcomm Multiple Partition style" (0xd9):
// The QMP layout (0x1a) under a second ID, its mark array 16, 64 or 224
// entries long for 512, 2048 or 4096 main-area bytes (other page sizes:
// 552 "Not defined spare area.").
#pragma once
#include "QmpCopyScheme.h"

class BBMgr_Skip_MPF_OMAP : public QmpCopyScheme {
public:
    static const QmpCopyStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_MPF_OMAP(Args... args) : QmpCopyScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MPF_OMAP>(params); }
};
