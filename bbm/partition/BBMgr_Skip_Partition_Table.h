// "Skip in Partitions with Table" (0xB7): blocks used and skipped in pairs
// (an even block and the next odd one) in two partitions and a free area:
//
//   0 .. T-1 partition 0 (not programmed) | T .. N-F-1 table partition | N-F .. N-1 free area
//
// Each lane's map and counts are patched into the image's pages of logical
// blocks T .. T+7 (the table blocks), every patched sector protected by the
// 13-byte BCH code in its spare bytes. Offsets within a page:
//
//   even page  12 + 4i (i < 24)  M[64 + 2i]        odd page  16 + 4i (i < 8)  M[S + 2i]
//              1208 + 4i (i < 8) M[S + 2i]
//              1804              M[blk & ~1]
//              2256, 2260 + 4i   free pairs and M[N - F + 2i] (blocks T+6, T+7, one page)
//              3284, 3288        good and bad blocks of the lane
//
// with S = D + 16 (((blk - T) / 2 ppb) / 2 + page / 2); each value stored as
// its low 16 bits little-endian and two zero bytes (an entry past the map
// or without a block: FF FF 00 00).
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;
    static constexpr std::uint32_t kTableBlocks = 8;

    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_Partition_Table>(params); }

    ~BBMgr_Skip_Partition_Table() override;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    // The four stored bytes of a value.
    static void UpdateInfo(unsigned char* at, unsigned long value);

    std::uint32_t GoodBlocks(int lane) const { return m_dwGoodBlocks[lane]; }
    std::uint32_t BadBlocks(int lane) const { return m_dwBadBlocks[lane]; }
    std::uint32_t FreePairs(int lane) const { return m_dwFreePairs[lane]; }

private:
    // Rebuilds every lane's map; true when a report left no socket.
    bool MapBlocks();
    // Map entry x of the lane; kNoBlock past the map.
    std::uint32_t Entry(int lane, std::uint64_t x) const;
    // The page whose even copy carries the free-area list, or -1.
    long FreeListPage(unsigned long block) const;
    void PatchPage(int lane, unsigned long block, unsigned long page, unsigned char* bytes) const;

    std::uint32_t* m_map[MAX_SOCKET_NUM] = {};
    unsigned char* m_pPageBuf[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwDevPartitionSt[2] = {};
    std::uint32_t m_dwDevPartitionLen[2] = {};
    std::uint32_t m_dwDataStartBlock = 112;
    std::uint32_t m_dwFreeBlockNum = 208;
    std::uint32_t m_dwGoodBlocks[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwBadBlocks[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwFreePairs[MAX_SOCKET_NUM] = {};
};
