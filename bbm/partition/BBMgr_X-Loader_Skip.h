// "X-Loader Skip": the generic multi-partition layout registered once more
// under its own name; it changes nothing.
#pragma once
#include "BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_XLoader_Skip>(params); }

    // Only chains to the generic scheme's destructor (no line of its own).
    ~BBMgr_XLoader_Skip() override = default;
};
