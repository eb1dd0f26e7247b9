// "Skip bad blocks MLC5": the MLC2 layout under its own name and ID.
#pragma once
#include "BBMgr_MLCFamily.h"

class BBMgr_Skip_MLC5 : public BBMgr_MLCFamily {
public:
    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_MLC5(Args... args) : BBMgr_MLCFamily(kMLC2Rule, "BBMgr_Skip_MLC5", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MLC5>(params); }
};
