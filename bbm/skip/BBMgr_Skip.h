// "Skip Bad Blocks": the n-th logical block lies on the n-th good block of
// each socket. The base of many skip and partition schemes, which replace
// the three-argument translation to change the rule. Unlike the base
// class's rule, the skip translation refuses a result past the device on
// every socket, in the job or not.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Skip : public SkipSlotSchemeBase {
public:
    using SkipSlotSchemeBase::SkipSlotSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip>(params); }

    ~BBMgr_Skip() override;
};
