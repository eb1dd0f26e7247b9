// "Skip With Monahans ECC": despite its name no spare-area code is written;
// the plain skip layout with its own copy of the skip operations.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Skip_Monahans_ECC : public SkipSlotSchemeBase {
public:
    using SkipSlotSchemeBase::SkipSlotSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_Monahans_ECC>(params); }

    ~BBMgr_Skip_Monahans_ECC() override;
};
