// The RJD/NF7/PB3 layout: per-lane ex-header copies built after each mapping.
#pragma once
#include "RjdSchemeBase.h"

class BBMgr_MTK_RJD : public RjdSchemeBase {
public:
    // The fourteen scheme constructor values of BadBlockMgr, unchanged.
    template <class... Args>
    explicit BBMgr_MTK_RJD(Args... args) : RjdSchemeBase(Variant::Rjd, "bbm\\BBMgr_MTK_RJD", args...)
    {
    }
    ~BBMgr_MTK_RJD() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_RJD>(params); }
};
