// "Brenmoor Mode4 style": 8-bit count, list from byte 19; the host's
// selection is left alone.
#pragma once
#include "BBMgr_ModeTableSkip.h"

class BBMgr_MODE4 : public BBMgr_ModeTableSkip {
public:
    static const ModeTableLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_MODE4(Args... args) : BBMgr_ModeTableSkip(kLayout, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MODE4>(params); }
};
