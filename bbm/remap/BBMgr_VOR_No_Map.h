// "VOR No Map style": the boot-area layout of VorNoMapScheme; a socket
// fails when it lists more bad blocks than the reserve holds, wherever on
// the device they lie.
#pragma once
#include "VorNoMapScheme.h"

class BBMgrVOR_No_Map : public VorNoMapScheme {
public:
    static constexpr VorNoMapStyle kStyle{false};

    template <class... Args>
    explicit BBMgrVOR_No_Map(Args... args) : VorNoMapScheme(kStyle, args...)
    {
    }
    ~BBMgrVOR_No_Map() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrVOR_No_Map>(params); }
};
