// The "QMP v2.1" layout on BBMgr_Qualcomm: "QMP Max Partitions" entries
// named from 0 ("QMP Partition 0 Start" ...), in blocks (Start 0xFFFFFFFF
// unused), and the image's partition data after a header of whole blocks
// ("QMP Data Offset", in device words). Image block Start + offset + j
// (data block j of a partition) lands on the j-th good block from Start;
// every block that is no partition's data is switched out of programming
// (map 1, one commit). A Length above the partition's Size is a shortage
// of every lane, not an error. The mark array has 64 entries:
//
//   entry [D]   factory mark: D = 5 on 8-bit 512-byte pages, else 0
//   entry [P]   "BB Mark position" (a spare byte offset; halved to a word
//               index on 16-bit buses unless the style says otherwise)
//   entry 63    end code
//
// Qmp21Style holds what the registered classes change; this base adds no
// virtual slot and writes no destructor line of its own.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

struct Qmp21Style {
    const char* className;    // the destructor line
    const char* src;          // source name of its errors
    bool firstOneToOne;       // partition 0 mapped one to one, block 7 must be good
    bool halveMarkPosition;   // 16-bit buses: "BB Mark position" halved to a word index
};

class Qmp21Scheme : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::size_t kMarkEntries = 64;
    static constexpr std::uint32_t kMaxPartitions = PartitionCore::kMaxEntries;
    static constexpr std::uint32_t kRequiredGoodBlock = 7;

    // The style, then the fourteen constructor values of BadBlockMgr.
    template <class... Args>
    explicit Qmp21Scheme(const Qmp21Style& style, Args... args)
        : PartitionScheme({"QMP Partition", kMaxPartitions, PartitionCore::kShortageDut}, style.src, args...),
          m_style(style)
    {
        m_core.NumberFrom(0);
        m_core.FirstOneToOne(style.firstOneToOne);
    }

    ~Qmp21Scheme() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    // A lane whose partition-0 block is bad gets no data there, and blank
    // check asks for the lanes with data.
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BBMDisturbBlankCheck() override;

    std::uint32_t MaxPartitions() const { return m_core.Count(); }
    std::uint32_t DataOffsetBlocks() const { return m_core.DataOffset(); }

protected:
    void BuildMarks();

    const Qmp21Style& m_style;
    unsigned short* m_pwSpecialBBmark = nullptr;
    unsigned long m_dwDataOffset = 0;  // device words
};
