// "MTK_MTD_MP" (the ZelFS map-block layout): user blocks keep their
// numbers; a bad user block is replaced by a good block of the reserved
// area R = N - M - 2 .. N - 1 at the device's top (N device blocks, M the
// bad-block maximum), handed out from the top down. The two lowest good
// reserved blocks carry the lane's map table (ZelfsMapTable.h) in page 0,
// entry j describing block R + j:
//
//   copy 1 (byte 4 = 1) on the lowest good reserved block, logical B = P - M - 2
//   copy 2 (byte 4 = 0) on the next one,                   logical A = P - M - 1
//   (P the logical blocks walked); the rest of both pages 0xFF.
//
//   entry FF FF FF 00  free reserved block      FC FF FF 00  map block
//         F9 FF FF 00  bad reserved block       b0 b1 b2 00  replaces bad block b
//         FF FF FF FF  past the reserved area
#pragma once
#include <cstdint>
#include <vector>

#include "BadBlockMgr.h"

class BBMgr_WK_ZELFS : public BadBlockMgr {
public:
    BBMgr_WK_ZELFS(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                   unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                   unsigned long dev_max_img_size, unsigned long bb_mark_offset);
    ~BBMgr_WK_ZELFS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_WK_ZELFS>(params); }

    // Entries 120 and up would fall on the table's cleared bytes; the
    // reserved area of M + 2 blocks must end at entry 119.
    static constexpr std::uint32_t kMaxBadBlocks = 118;
    static constexpr std::uint32_t kMapBlocks = 2;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;

private:
    void BuildMapTables(int lane);

    std::uint32_t m_rbaStart = 0;   // R
    std::uint32_t m_mapLogical1 = 0;   // A: copy 2
    std::uint32_t m_mapLogical2 = 0;   // B: copy 1
    unsigned long m_Map_PhyBlk_1[MAX_SOCKET_NUM] = {};
    unsigned long m_Map_PhyBlk_2[MAX_SOCKET_NUM] = {};
    std::vector<std::uint8_t> m_copy1[MAX_SOCKET_NUM];
    std::vector<std::uint8_t> m_copy2[MAX_SOCKET_NUM];
};
