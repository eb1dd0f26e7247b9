// "1000 Logical Block Skip 2.0": zone z holds logical blocks 1000z to
// 1000z + 999, with no per-zone bad-block limit of its own.
#pragma once
#include "BBMgr_ZoneSkip.h"

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_ZoneSkip {
public:
    static const ZoneSkipStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_2_1000_LogBlock_Skip(Args... args) : BBMgr_ZoneSkip(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_2_1000_LogBlock_Skip>(params);
    }

    void Initialize() override;
};
