// The RJD/NF7/PB3 layout, V306: a B-image last, a U-image before it, and
// the ex-header patched into each page as it is built.
#pragma once
#include "RjdSchemeBase.h"

class BBMgr_MTK_RJD_V306 : public RjdSchemeBase {
public:
    // The fourteen scheme constructor values of BadBlockMgr, unchanged.
    template <class... Args>
    explicit BBMgr_MTK_RJD_V306(Args... args) : RjdSchemeBase(Variant::V306, "bbm\\BBMgr_MTK_RJD_V306", args...)
    {
    }
    ~BBMgr_MTK_RJD_V306() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_RJD_V306>(params); }
};
