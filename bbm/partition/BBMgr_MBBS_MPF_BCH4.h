// "Multi bad block scheme multi partition style" (0xF9): partitions 0 to
// B0 ("ALG_MBBS: BBS 0 partition") in groups of G blocks ("MBBS BCH4:
// Blocks Group for U-Boot", default 3), the rest skipped, and a bad-block
// table in the two highest good blocks of the table area ("BB-Table
// location" down by "BB-Table reserved block number"): logical block N-1
// holds the main copy, N-2 the mirror. Pages of 2048 main bytes only.
//
// Logical table page: main bytes 0 .. 2047 the two-bit cells
// (codes/CellTable.h), then the spare area:
//
//   spare 8k .. 8k+7   BCH t = 4 parity of main bytes 512k .. 512k+511
//   spare 32 .. 55     0xFF
//   spare 56 .. 59     "Bbt0" (main) or "1tbB" (mirror)
//   spare 60           version, one up at every power-up
//   spare 61 ..        0xFF
//
// As stored: four 520-byte sectors (512 main bytes, their 8 parity bytes),
// then spare 32 onwards from raw byte 2080; byte pairs swapped on 16 bits.
#pragma once
#include <cstdint>

#include "MbbsPartitionBase.h"

class BBMgr_MBBS_MPF_BCH4 : public MbbsPartitionBase {
public:
    static constexpr std::uint32_t kMainBytes = 2048;
    static constexpr std::uint32_t kSectorBytes = 512;
    static constexpr std::uint32_t kParityBytes = 8;
    static constexpr std::uint32_t kRawSector = kSectorBytes + kParityBytes;  // 520
    static constexpr std::uint32_t kSectors = kMainBytes / kSectorBytes;
    static constexpr std::uint32_t kSpareRest = kSectors * kParityBytes;      // 32: spare copied after the sectors
    static constexpr std::uint32_t kMagicAt = 56;                             // spare offsets
    static constexpr std::uint32_t kVersionAt = 60;
    static constexpr std::uint32_t kMinSpare = 64;

    template <class... Args>
    explicit BBMgr_MBBS_MPF_BCH4(Args... args) : MbbsPartitionBase("bbm\\BBMgr_MBBS_MPF_BCH4", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MBBS_MPF_BCH4>(params); }

    ~BBMgr_MBBS_MPF_BCH4() override;

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, unsigned short** data) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;

    bool MapBlocks();
    void CreateBBT();
    void ConvertLogicPageToPhysicalPage(unsigned char* physical, const unsigned char* logical);
    void ConvertPhysicalPageToLogicPage(unsigned char* logical, const unsigned char* physical);

    const unsigned char* LogicPage(int lane) const { return m_pLogicPage[lane]; }

private:
    // The two table blocks of a lane; false (lane failed) without room.
    bool MapBlocks_BBT(int lane, bool& noneLeft);
    bool FailTableLane(int lane);

    std::uint32_t m_dwBBTLocation = 0;
    std::uint32_t m_dwBBTReservedBlocks = 4;
    std::uint32_t m_dwUbootBlocksGroup = 3;
    std::uint32_t m_dwBBTInitVersion = 0;
    bool m_bResetBBTVersion = false;
    unsigned char m_BBTExist = 0;
    unsigned char* m_pLogicPage[MAX_SOCKET_NUM] = {};
    unsigned char* m_pPhysicalPage[MAX_SOCKET_NUM] = {};
};
