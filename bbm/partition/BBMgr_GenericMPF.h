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
#include "PartitionScheme.h"

class BBMgr_GenericMPF : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kSmallPageWords = 512;
    static constexpr std::size_t kMarkEntries = 9;  // 18 bytes: seven codes, then zero
    static const PartitionLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_GenericMPF(Args... args) : PartitionScheme(kLayout, "bbm\\BBMgr_GenericMPF", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GenericMPF>(params); }

    ~BBMgr_GenericMPF() override;

    void Initialize() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;

protected:
    unsigned short* m_pwSpecialBBmark = nullptr;
};
