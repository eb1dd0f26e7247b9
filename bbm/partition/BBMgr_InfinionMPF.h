// "Infinion Multiple Partitions style" (0x88):
// The QMP layout read from "IMP Partition n Start/End/Length", with a
// 55-entry mark array (spare bytes 0, 52 and 53) offered above 512-word
// pages.
#pragma once
#include "QmpCopyScheme.h"

class BBMgr_InfinionMPF : public QmpCopyScheme {
public:
    static const QmpCopyStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_InfinionMPF(Args... args) : QmpCopyScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_InfinionMPF>(params); }
};
