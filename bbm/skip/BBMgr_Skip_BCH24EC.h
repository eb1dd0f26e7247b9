// "Skip BCH24-EC": despite its name no spare-area code is written; exactly the plain skip layout.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_BCH24EC>(params); }

    ~BBMgr_Skip_BCH24EC() override;
};
