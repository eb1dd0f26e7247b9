// "Skip bad blocks MLC3": while programming, pages whose image data are all 0xFF stay erased.
#pragma once
#include "BBMgr_MLCFamily.h"

class BBMgr_Skip_MLC3 : public BBMgr_MLCFamily {
public:
    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_MLC3(Args... args) : BBMgr_MLCFamily(kBlankRule, "BBMgr_Skip_MLC3", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MLC3>(params); }
};
