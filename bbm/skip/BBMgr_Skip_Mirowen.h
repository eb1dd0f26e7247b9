// "Skip_Mirowen": blocks 0 to 9 must be good; on an 8-bit bus the mark
// array names spare words 5, 21, 37 and 53 (code 4).
#pragma once
#include "BBMgr_RequiredGoodSkip.h"

class BBMgr_Skip_Mirowen : public BBMgr_RequiredGoodSkip {
public:
    static const RequiredGoodStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_Mirowen(Args... args) : BBMgr_RequiredGoodSkip(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_Mirowen>(params); }
};
