// "Qualcomm Multiple Partition v2.1" (0x73, and "QMP v2.1 Enhance", 0x10a,
// registered by its own unit): the v2.1 layout of Qmp21Scheme.
#pragma once
#include "Qmp21Scheme.h"

class BBMgr_QualcommMPF_21 : public Qmp21Scheme {
public:
    static const Qmp21Style kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_QualcommMPF_21(Args... args) : Qmp21Scheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommMPF_21>(params); }
};
