// What the "Multi bad block scheme multi partition style" schemes share:
// up to 16 partitions from "ALG_MBBS: Partition n Start/Length/Size"
// (n from 0; a partition is used only when all three are present), the
// step-down selection, and per lane a bad-block byte table and a map in
// which each group of partitions follows its own rule:
//
//   in place   every block maps to itself; bad blocks stay unmapped
//   in pairs   aligned pairs from Start map to themselves when both are
//              good (a pair reaching past the device counts as bad)
//   groups     groups of G blocks, each good block to itself
//   skipped    logical blocks take the partition's good blocks in order
//
// A lane whose partition has no usable block, pair or group, or more bad
// blocks than a skipped partition's reserve, is failed with the shortage
// line. Unmapped blocks get no data.
//
// The base adds no virtual operation and writes no destructor line, so the
// schemes keep the slots and trace of classes derived from BBMgr_Qualcomm.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionCore.h"

class MbbsPartitionBase : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kNoBlock = PartitionCore::kNoBlock;

    template <class... Args>
    MbbsPartitionBase(const char* src, Args... args)
        : BBMgr_Qualcomm(args...),
          m_table("ALG_MBBS: Partition", kPartitions, PartitionCore::kShortageSkt),
          m_skip("ALG_MBBS: Partition", kPartitions, PartitionCore::kShortageSkt),
          m_src(src)
    {
    }

    ~MbbsPartitionBase() override;

    using BBMgr_Qualcomm::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    bool BBMDisturbBlankCheck() override;
    // Read back only blocks a partition holds on every lane in the job.
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;

    bool IsPartitionUsed(unsigned long n) const { return m_table.Used(static_cast<std::uint32_t>(n)); }
    const PartitionCore& Table() const { return m_table; }
    std::uint32_t Boundary(int j) const { return m_dwBBSPartition[j]; }

protected:
    // The partitions from the settings, with their checks (553).
    void ReadPartitions();
    // "ALG_MBBS: BBS j partition" (default j), below 16.
    void ReadBoundary(int j);
    // Partition 15 down to 0, one commit a step; an unused partition 0
    // switches nothing out.
    void SelectStepDown();
    // The per-lane maps and bad-block tables, where not yet present.
    void Allocate();
    // Every lane's bad table from its list and its map set to none.
    void ResetLane(int lane);
    bool LaneBad(int lane, std::uint64_t block) const;
    // Rules over partitions first..last (inclusive); false when the lane
    // was failed (the rule ends for it). `step` 1: in place, 2: pairs, G:
    // groups of G.
    bool MapInUnits(int lane, std::uint32_t first, std::uint32_t last, std::uint32_t step, bool& noneLeft);
    // The skip rule for partitions first..15, on every lane; true when a
    // shortage report left no socket.
    bool MapSkipped(std::uint32_t first);
    // The image page, with no data for lanes whose map has no block.
    int MappedPageData(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                       ImagePageInfo& window);
    bool FailLane(int lane, std::uint32_t n);

    PartitionCore m_table;  // every partition: selection and checks
    PartitionCore m_skip;   // the skipped ones only: their maps and shortage
    const char* m_src;
    std::uint32_t m_dwBBSPartition[2] = {0, 1};
    unsigned char* m_pbBadBlock[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
};
