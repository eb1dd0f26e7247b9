// "Brenmoor Mode5 style": 16-bit count, list from byte 20; the table
// block is switched into both of the host's selection maps.
#pragma once
#include "BBMgr_ModeTableSkip.h"

class BBMgr_MODE5 : public BBMgr_ModeTableSkip {
public:
    static const ModeTableLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_MODE5(Args... args) : BBMgr_ModeTableSkip(kLayout, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MODE5>(params); }
};
