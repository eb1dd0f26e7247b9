// "Skip with Partition style" (0x78), for an OMAP boot ROM: up to 16
// partitions, at least one. Logical blocks Start..End-1 of partition 0 each
// get a copy of the image's first block (main and spare bytes, fetched once
// into the host's work space at Initialize) on the first good blocks of the
// partition; its last block is switched out. Blocks outside the partitions
// keep the host's selection but get no data; no mark array.
#pragma once
#include "SkipPartitionScheme.h"

class BBMgr_SkipMPF_OMAP : public SkipPartitionScheme {
public:
    static const SkipPartitionStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_SkipMPF_OMAP(Args... args) : SkipPartitionScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF_OMAP>(params); }
};
