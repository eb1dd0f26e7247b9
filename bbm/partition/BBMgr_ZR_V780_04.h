// "Zelcoria V780 0.4": the v2.1 layout with partition 0 mapped one to one
// (logical k to block k - data offset; a bad block there leaves that
// lane's logical block without a block, and the lane gets no data for it)
// and block 7 required good: a lane with block 7 bad is failed once per
// used partition after the first. "BB Mark position" indexes the mark
// array directly on 16-bit buses too.
#pragma once
#include "Qmp21Scheme.h"

class BBMgr_ZR_V780_04 : public Qmp21Scheme {
public:
    static const Qmp21Style kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_ZR_V780_04(Args... args) : Qmp21Scheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ZR_V780_04>(params); }
};
