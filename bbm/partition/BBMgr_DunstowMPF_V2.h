// "Dunstow Multiple Partition V2 style" (0xdd):
// The Dunstow layout (QMP with a 64-entry mark array) plus a valid-page
// count for the leading used partitions from partition 5 on ("QMP
// Partition n validpagecnt", pages of the partition's image data from its
// first data page). In a partition's last data block the pages after
// v = count - (Length - 1) x pages per block get no data and stay erased;
// read-back is unchanged.
#pragma once
#include "QmpCopyScheme.h"

class BBMgr_DunstowMPF_V2 : public QmpCopyScheme {
public:
    static const QmpCopyStyle kStyle;
    static constexpr std::uint32_t kFirstCounted = 4;  // partition 5, counted from 0

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_DunstowMPF_V2(Args... args) : QmpCopyScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_DunstowMPF_V2>(params); }

    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;

    std::uint32_t UsedPartitions() const { return m_dwUsedPartitions; }

protected:
    void ReadMoreSettings() override;

private:
    std::uint32_t m_dwPartitionValidPages[kPartitions] = {};
    std::uint32_t m_dwUsedPartitions = 0;  // leading used partitions
};
