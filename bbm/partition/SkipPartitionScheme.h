// The "Skip with Partition" (SMP) family on the skip scheme: partitions
// from "SMP Partition Number" and "SMP Partition n Start/End/Length",
// given in pages (Start and End name the blocks holding those pages,
// Length is rounded up to whole blocks), every counted partition in use,
// in ascending block order and without overlap. Each partition is
// skip-mapped on its own; its reserve blocks (and, per style, every block
// outside the partitions) are switched out of programming with a single
// commit; the erase selection is left alone.
//
// SkipPartitionStyle holds what the four registered classes change. This
// base adds no virtual slot and writes no destructor line of its own (the
// style's class name is the one written), so each registered class keeps
// the slots and the trace of a class derived from BBMgr_Skip directly.
#pragma once
#include <cstdint>

#include "BBMgr_Skip.h"
#include "PartitionScheme.h"

struct SkipPartitionStyle {
    const char* className;      // the destructor line
    const char* src;            // source name of its errors
    std::uint32_t partitions;   // table size: 28 or 16
    bool zeroPartitions;        // "SMP Partition Number" 0 is accepted
    bool outsideStep;           // switch out every block outside the partitions
    std::uint32_t reserveFrom;  // first partition of the reserve step
    bool markArray;             // 64-entry array from the mark trio
    bool pairRange;             // "SWP: Special Range" stepped in pairs
    bool bootCopy;              // partition 0 holds copies of image block 0
};

class SkipPartitionScheme : public PartitionScheme<BBMgr_Skip> {
public:
    static constexpr std::size_t kMarkEntries = 64;
    static constexpr std::uint32_t kPairRangeStart = 509;
    static constexpr std::uint32_t kPairRangeEnd = 3708;

    // The style, then the fourteen constructor values of BadBlockMgr.
    template <class... Args>
    explicit SkipPartitionScheme(const SkipPartitionStyle& style, Args... args)
        : PartitionScheme({"SMP Partition", style.partitions, PartitionCore::kShortageDut}, style.src, args...),
          m_style(style)
    {
        m_dwPageBytes = (m_page_size + m_spare_size) * m_dev_word_size;
    }

    ~SkipPartitionScheme() override;

    void Initialize() override;
    // A lane gets data only where its map lies inside the block's partition.
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;

    std::uint32_t PairRangeStart() const { return m_pairs.first; }
    std::uint32_t PairRangeEnd() const { return m_pairs.last; }

protected:
    void ReadPairRange();
    // The host's work space filled with the image's first block.
    void FetchBootBlock();

    const SkipPartitionStyle& m_style;
    unsigned short* m_pwSpecialBBmark = nullptr;
    unsigned char* m_pbBootBlock = nullptr;  // the host's work space, not owned
    std::uint32_t m_dwPageBytes = 0;
};
