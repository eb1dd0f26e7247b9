// "Skip Bad Blocks for MLC": pages 2 to 5, 126 and 127 of logical block 0 stay erased.
#pragma once
#include "BBMgr_MLCFamily.h"

class BBMgr_Skip_MLC : public BBMgr_MLCFamily {
public:
    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_MLC(Args... args) : BBMgr_MLCFamily(kMLCRule, "BBMgr_Skip_MLC", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MLC>(params); }
};
