// "MTK_MTD_MP": up to 32 partitions placed at physical positions given in
// bytes, the image holding their data blocks back to back. Each logical
// block of a partition is skip-mapped (from block 0) from the partition's
// physical start; image blocks outside every partition are not programmed.
// The scheme writes no table of its own.
//
//   image:   | data of partition 0 | data of partition 1 | ...
//            0                     DataSize[0]
//   device:  partition i's data from block PhysStart[i] on, bad blocks skipped
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"
#include "ose.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    static constexpr int kPartitions = 32;
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;

    // The fourteen scheme constructor values of BadBlockMgr, unchanged.
    template <class... Args>
    explicit BBMgr_MTK_MTD_MP(Args... args) : BadBlockMgr(args...)
    {
        dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
    }
    ~BBMgr_MTK_MTD_MP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_MTD_MP>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;

    bool IsPartitionUsed(int i) const { return m_PhysStart[i] != kUnused; }

private:
    void ReadPartitions();
    void CheckOverlaps();
    void SelectBlocks();
    // The first used partition holding logical block b, or -1.
    int PartitionOf(std::uint64_t b) const;

    std::uint32_t m_PhysStart[kPartitions] = {};
    std::uint32_t m_DataStart[kPartitions] = {};
    std::uint32_t m_DataSize[kPartitions] = {};
};
