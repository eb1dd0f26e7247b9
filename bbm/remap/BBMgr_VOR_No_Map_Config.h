// "VOR No Map Config style": the boot-area layout of VorNoMapScheme; a
// socket fails when more of its bad blocks lie inside the boot area than
// "# of Allowable Bad Blocks in Boot Area" allows (default: the reserve).
#pragma once
#include "VorNoMapScheme.h"

class BBMgrVOR_No_Map_Config : public VorNoMapScheme {
public:
    static constexpr VorNoMapStyle kStyle{true};

    template <class... Args>
    explicit BBMgrVOR_No_Map_Config(Args... args) : VorNoMapScheme(kStyle, args...)
    {
    }
    ~BBMgrVOR_No_Map_Config() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgrVOR_No_Map_Config>(params);
    }
};
