// "MPF IECC" (0x101): 16 partitions ("QMP Partition n Start/End/Length",
// blocks, Start 0xFFFFFFFF unused) checked strictly in reading order,
// each skip-mapped on its own; blocks outside the partitions translate to
// themselves. Every block is switched out of programming, the data of the
// used partitions back in, one commit. Blocks from "Internal ECC Starting
// Block #" on are written with the device's on-chip ECC. Bad-block tables
// are read from page 0 of the last four blocks. After detection the job
// log gets each active lane's partition table and, for every lane, where
// its bad blocks are mapped. The mark array has 64 entries (8-bit small
// pages: the factory mark in entry 5 alone).
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class BBMgr_MPF_IECC : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::size_t kMarkEntries = 64;
    static constexpr int kTablePages = 4;
    static const PartitionLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_MPF_IECC(Args... args) : PartitionScheme(kLayout, "bbm\\BBMgr_MPF_IECC", args...)
    {
        m_core.MapOutsideAsIdentity(true);
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_IECC>(params); }

    ~BBMgr_MPF_IECC() override;

    void Initialize() override;
    using BBMgr_Qualcomm::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    bool QueryExpOnChipECCState(int block) override;

    std::uint32_t UsedPartitions() const { return m_dwUsedPartitions; }
    std::uint32_t IntEccStartBlock() const { return m_dwIntEccStartBlock; }

private:
    unsigned short* m_pwSpecialBBmark = nullptr;
    std::uint32_t m_dwUsedPartitions = 0;
    std::uint32_t m_dwIntEccStartBlock = 0;
    std::uint32_t m_dwDebugLevel = 1;
};
