// "Skip with Partition style" (0x42): the SMP core. Every block but the
// partitions' data is switched out; a 64-entry mark array from the mark
// trio.
#pragma once
#include "SkipPartitionScheme.h"

class BBMgr_SkipMPF : public SkipPartitionScheme {
public:
    static const SkipPartitionStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_SkipMPF(Args... args) : SkipPartitionScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF>(params); }
};
