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
#include "PartitionCore.h"

class BBMgr_QualcommMPF : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kPartitions = 16;

    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommMPF>(params); }

    ~BBMgr_QualcommMPF() override;

    void Initialize() override;
    using BBMgr_Qualcomm::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    // Every device block: the selection decides which are programmed.
    std::uint32_t NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    // Blocks no partition maps on the sockets in the job get no destination.
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;

    // Rebuilds the maps from the bad-block lists; true when a shortage
    // report left no socket in the job.
    bool MapBlocks();
    bool IsPartitionUsed(unsigned long n) const { return m_core.Used(static_cast<std::uint32_t>(n)); }
    const PartitionCore& Core() const { return m_core; }

protected:
    PartitionCore m_core{"QMP Partition", kPartitions, PartitionCore::kShortageSkt};
    unsigned short* m_pwSpecialBBmark = nullptr;
};
