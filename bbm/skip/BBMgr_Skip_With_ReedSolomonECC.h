// "Skip With ReedSolomonECC": the plain skip layout offering one logical
// block more; no spare-area code is written.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Skip_With_ReedSolomonECC>(params);
    }

    std::uint32_t NumBlocksProgGet() override;
    ~BBMgr_Skip_With_ReedSolomonECC() override;
};
