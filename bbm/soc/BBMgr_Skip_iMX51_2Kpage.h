// "Skip_iMX51_2Kpage": i.MX51 systems on 2048 + 64-byte pages. Every socket
// is skip-mapped from block 0; only the blocks the "SMP Partition" settings
// name (in bytes) are programmed; the flash bad-block table of the socket
// goes to page 0 of the device's two top blocks, each copy protected by
// the i.MX51 4-bit BCH code:
//
//   block N - 2 page 0 (page A)        block N - 1 page 0 (page B)
//     0 ..  511  2-bit cells of blocks 0 .. 2047, 11 good, 00 bad
//   512 ..  519  "1tbB" 01 FF FF FF      "Bbt0" 01 FF FF FF
//   520 ..  527  parity of bytes 0 .. 519
//   528 .. 2111  0xFF
//
// The table blocks are the same physical blocks on every socket; a socket
// where either is bad cannot carry the table and leaves the job. Partition
// data must end below logical N - B - 2 (B = the bad-block maximum), so
// that no data block lands on a table block whatever the bad blocks.
#pragma once
#include <cstdint>

#include "BBMgr_Skip.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kMaxPartitions = 16;
    static constexpr std::uint32_t kMainBytes = 2048;
    static constexpr std::uint32_t kSpareBytes = 64;
    static constexpr std::uint32_t kMaxBlocks = 2048;   // cells in the table's 512 bytes
    static constexpr std::uint32_t kTablePageBytes = kMainBytes + kSpareBytes;
    static constexpr std::uint32_t kLaneTableBytes = 2 * kTablePageBytes;   // page A, then page B
    static constexpr std::uint32_t kCellBytes = 512;
    static constexpr std::uint32_t kPatternAt = 512;
    static constexpr std::uint32_t kParityAt = 520;
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Skip_iMX51_2Kpage(Args... args)
        : BBMgr_Skip(args...)
    {
        ReadMarkOffset();
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Skip_iMX51_2Kpage>(params);
    }

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    // Blocks past the image, or without a block on a socket in the job,
    // are not read.
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_iMX51_2Kpage() override;

    // The table byte of `block` and the mask that clears its cell.
    static void ParseBlockNum(unsigned long block, unsigned long& byte, unsigned long& mask);

    // One partition in blocks; end is -1 for an End address of all ones.
    struct Partition {
        std::int64_t start;
        std::int64_t end;
        std::int64_t length;
    };

private:
    void ReadMarkOffset();
    void ReadPartitions();
    void CheckLayout() const;
    void SelectBlocks() const;
    void ResetMaps();
    void MapLanes();
    void BuildTables(int lane);
    // Fails every socket in the job whose table blocks are bad; true when
    // no socket is left.
    bool FailLanesWithBadTableBlocks();
    unsigned char* TablePage(int lane, bool mirror) const
    {
        return m_table + static_cast<std::size_t>(lane) * kLaneTableBytes + (mirror ? 0 : kTablePageBytes);
    }
    bool TableBlock(unsigned long block) const { return block + 2 >= m_dev_blocks && block < m_dev_blocks; }

    std::uint32_t* m_map[MAX_SOCKET_NUM] = {};
    std::uint32_t m_partitions = 0;
    Partition m_part[kMaxPartitions] = {};
    unsigned char* m_table = nullptr;   // four lanes of page A and page B
};
