// "Skip with Required Good Blocks": the range that must be good comes from
// the two required-good settings, both mandatory; on an 8-bit bus the mark
// array names spare word 5 (code 3).
#pragma once
#include "BBMgr_RequiredGoodSkip.h"

class BBMgr_Skip_RGB : public BBMgr_RequiredGoodSkip {
public:
    static const RequiredGoodStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_RGB(Args... args) : BBMgr_RequiredGoodSkip(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_RGB>(params); }
};
