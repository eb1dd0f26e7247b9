// "Dunstow Multiple Partition style" (0xbe):
// The QMP layout with a 64-entry mark array from the mark trio.
#pragma once
#include "QmpCopyScheme.h"

class BBMgr_DunstowMPF : public QmpCopyScheme {
public:
    static const QmpCopyStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_DunstowMPF(Args... args) : QmpCopyScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_DunstowMPF>(params); }
};
