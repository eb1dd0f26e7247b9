// "Skip with Partition style" (0x95): 0x78 without the boot copy and
// without any selection of partition 0's blocks. Blocks the host keeps
// selected get data only where a lane's map lies inside their partition;
// no mark array.
#pragma once
#include "SkipPartitionScheme.h"

class BBMgr_SkipMPF_No_OMAP : public SkipPartitionScheme {
public:
    static const SkipPartitionStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_SkipMPF_No_OMAP(Args... args) : SkipPartitionScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF_No_OMAP>(params); }
};
