// "Multiple Parition Skip for MLC" (0x99):
// The QMP layout with a 64-entry mark array from the mark trio; while
// programming, an image page whose main and spare bytes are all 0xFF is
// given to no lane, so it stays erased (verify and read still get it).
#pragma once
#include "QmpCopyScheme.h"

class BBMgr_SkipMPF_MLC : public QmpCopyScheme {
public:
    static const QmpCopyStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_SkipMPF_MLC(Args... args) : QmpCopyScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF_MLC>(params); }

    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
};
