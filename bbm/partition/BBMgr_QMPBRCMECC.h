// "QMP with BRCM ECC": the QMP scheme under its own ID and trace lines; it
// computes no code of its own.
#pragma once
#include "BBMgr_QualcommMPF.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
public:
    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_QMP_BRCM_ECC(Args... args) : BBMgr_QualcommMPF(args...)
    {
        Constructed();
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QMP_BRCM_ECC>(params); }

    ~BBMgr_QMP_BRCM_ECC() override;

    void Initialize() override;

private:
    static void Constructed();
};
