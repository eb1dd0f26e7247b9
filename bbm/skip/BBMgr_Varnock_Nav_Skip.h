// "Varnock Navigation Skip": plain skipping from block 0 with page data
// straight from the image window, no special mark. Unlike BBMgr_Skip it
// adds no translation slot of its own: the rule sits in the two-argument
// form.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Varnock_Nav_Skip : public SkipSchemeBase {
public:
    using SkipSchemeBase::SkipSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Varnock_Nav_Skip>(params); }

    ~BBMgr_Varnock_Nav_Skip() override;
};
