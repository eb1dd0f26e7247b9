// "Qualcomm Multiple Partition style" (QMP): up to 16 partitions from the
// settings "QMP Partition 1 Start" ... "QMP Partition 16 Length" (blocks;
// a Start of 0xFFFFFFFF leaves a partition unused), each skip-mapped on
// its own. Used partitions come first, in ascending block order, without
// overlap. Everything but the partitions' data is switched out of
// programming partition by partition, from the last down, with a commit
// after each step; the erase selection is left alone. The mark array has
// one entry per spare-area byte.
//
// The base of the QMP-style schemes: they reuse its table (m_core), its
// maps and MapBlocks.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class BBMgr_QualcommMPF : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static const PartitionLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_QualcommMPF(Args... args) : PartitionScheme(kLayout, "bbm\\BBMgr_QualcommMPF", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommMPF>(params); }

    ~BBMgr_QualcommMPF() override;

    void Initialize() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;

protected:
    unsigned short* m_pwSpecialBBmark = nullptr;
};
