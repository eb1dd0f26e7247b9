// "VELDO UBI Style": the image describes its own partitions. Image block 0
// (never programmed) is a header, multi-byte values little-endian:
//
//   byte 4 .. 7              number of partitions P (1 .. 15)
//   byte 512 + 16i .. +15    partition i: LStart, LSize, PStart, PSize
//   byte 752 + i             partition i: 1 = UBI partition
//
// Partition i's image blocks LStart + 1 .. LStart + LSize follow one
// another from image block 1 in table order; each is skip-mapped inside
// its physical extent PStart .. PStart + PSize - 1. After the last image
// block come, per UBI partition in table order, PSize - LSize logical
// "blank" blocks standing for the extent's unused blocks: they and every
// UBI image block whose page 0 is erased in the image get only a UBI
// erase-counter header page (page 0), so the target's UBI finds all its
// blocks formatted. The header page:
//
//   main 0 .. 63     the 64-byte UBI EC header, every 32-bit word byte-reversed
//   main 64 ..       0xFF
//   spare            0xFF, BCH-4 code of sector s at 16s + 9 .. 16s + 15
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"

class BBMgr_VELDOUBI : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_VELDOUBI>(params); }

    static constexpr std::uint32_t kMaxPartitions = 15;
    static constexpr std::uint32_t kCountOffset = 4;
    static constexpr std::uint32_t kTableOffset = 512;
    static constexpr std::uint32_t kEntryBytes = 16;
    static constexpr std::uint32_t kFlagsOffset = 752;
    static constexpr std::uint32_t kHeaderReadBytes = kFlagsOffset + kMaxPartitions + 1;
    static constexpr std::uint32_t kSeqOffset = 24;   // in page 0 of a partition's first image block
    static constexpr std::uint32_t kEcHeaderBytes = 64;
    static constexpr std::uint32_t kEcCrcOffset = 60;
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    // Blank check only where a lane has a block: block 0, the tail and
    // unmapped blank blocks have none.
    bool BBMDisturbBlankCheck() override;
    ~BBMgr_VELDOUBI() override;

    // True when a socket failure it reported left no socket in the job.
    bool MapBlocks();

private:
    struct Partition {
        std::uint32_t lstart, lsize, pstart, psize;
        bool ubi;
        std::uint32_t blankStart, blankEnd;   // logical blank blocks [start, end); empty if equal
    };

    void ReadTable();
    void CheckTable();
    void BuildHeaderPage(std::uint32_t p);
    int ImagePartition(unsigned long block) const;   // -1: not a UBI image block
    int BlankPartition(unsigned long block) const;   // -1: not a blank block
    bool AnyActiveLaneUnmapped(unsigned long block) const;
    std::uint32_t MapEntry(int lane, unsigned long block) const;

    Partition m_part[kMaxPartitions] = {};
    std::uint32_t m_num_partitions = 0;
    std::uint32_t m_used = 0;   // entries before the first with LSize 0
    std::uint32_t m_tot_real_img_blks = 0;
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_hdr_page[kMaxPartitions] = {};
    std::uint8_t* m_ff_page = nullptr;
    bool m_blankSet = false;
    unsigned long m_blankBlock = 0;
};
