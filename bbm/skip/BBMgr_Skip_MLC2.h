// "Skip bad blocks MLC2": pages 4 to 9, 126 and 127 of logical block 0 stay erased.
#pragma once
#include "BBMgr_MLCFamily.h"

class BBMgr_Skip_MLC2 : public BBMgr_MLCFamily {
public:
    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_MLC2(Args... args) : BBMgr_MLCFamily(kMLC2Rule, "BBMgr_Skip_MLC2", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MLC2>(params); }
};
