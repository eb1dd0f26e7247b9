// "Skip with Partition V21 style": the SMP core, plus a special range of
// blocks ("SWP: Special Range Start Block" / "... End Block", default 509
// to 3708, an even count) laid out in pairs inside a partition that holds
// it wholly: a bad block among a pair's two candidates moves the pair on by
// two. A lane whose data then run past the partition's End is short.
#pragma once
#include "SkipPartitionScheme.h"

class BBMgr_SkipMPF_V21 : public SkipPartitionScheme {
public:
    static const SkipPartitionStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_SkipMPF_V21(Args... args) : SkipPartitionScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF_V21>(params); }
};
