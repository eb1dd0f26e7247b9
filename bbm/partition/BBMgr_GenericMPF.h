// "Generic Multiple Partition": the QMP table (16 partitions, "QMP
// Partition n Start/End/Length" in blocks, Start 0xFFFFFFFF unused) and its
// per-partition skip maps, with its own selection: the whole device
// switched out of programming, each used partition's data switched back
// in, one commit. Partitions may come in any order but must not overlap.
// Its 7-entry mark array (factory marks in spare words 0 and 5) is offered
// only on pages of at most 512 words.
//
// The base of the X-Loader, NFC and U-Boot partition schemes, which call
// its operations.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionCore.h"

class BBMgr_GenericMPF : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kSmallPageWords = 512;
    static constexpr std::size_t kMarkEntries = 9;   // 18 bytes: seven codes, then zero

    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GenericMPF>(params); }

    ~BBMgr_GenericMPF() override;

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
    // Start and Start + Length within the device, per used partition.
    void CheckStartAndLength() const;

    PartitionCore m_core{"QMP Partition", kPartitions, PartitionCore::kShortageDut};
    unsigned short* m_pwSpecialBBmark = nullptr;
};
