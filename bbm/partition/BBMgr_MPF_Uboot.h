// "Multiple Partition Uboot": the generic multi-partition layout, plus a
// flash bad-block table of two bits per block (codes/CellTable.h) in page 0
// of the last two blocks of every device, each socket's page describing
// its own bad blocks; every other page of those blocks is programmed 0xFF.
//
//   block N-1  page 0: main copy   "Bbt0" 0x01      pages 1.. : 0xFF
//   block N-2  page 0: mirror copy "1tbB" 0x01      pages 1.. : 0xFF
//
// Table page before the sector layout (M = main bytes):
//
//   0 .. N/4-1       cells, 0xFF past the last block and up to M
//   M + 0 .. M + 3   pattern
//   M + 4            version 0x01
//   M + 5, M + 6     0xFF
//   M + 16i + 7 ..   Reed-Solomon parity (9 bytes) of sector i: its 512 main
//      M + 16i + 15  bytes and spare bytes M + 16i .. M + 16i + 6
//
// The first 2112 bytes are then stored as four 528-byte sectors (512 main
// bytes, their 16 spare bytes), as the controller reads a 2048 + 64 page.
//
// Factory bad blocks come from a page check of page 0: a lane's block is bad
// only when bytes 512, 517 and 2048 all differ from 0xFF. A bad block among
// the last four blocks fails the socket; so does partition data that would
// land on a table block.
#pragma once
#include <cstdint>
#include <vector>

#include "BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    static constexpr std::uint32_t kTableBlocks = 2;      // N-2 (mirror), N-1 (main)
    static constexpr std::uint32_t kTableAreaBlocks = 4;  // no bad block allowed in N-4 .. N-1
    static constexpr std::uint32_t kSectorBytes = 512;
    static constexpr std::uint32_t kSpareSlice = 16;       // spare bytes per sector
    static constexpr std::uint32_t kSpareInCode = 7;       // spare bytes the parity covers
    static constexpr std::uint32_t kParityBytes = 9;
    static constexpr std::uint32_t kCodeBytes = kSectorBytes + kSpareInCode;  // 519
    static constexpr std::uint32_t kRawSector = kSectorBytes + kSpareSlice;   // 528
    static constexpr std::uint32_t kRawSectors = 4;
    static constexpr std::uint32_t kRawBytes = kRawSectors * kRawSector;      // 2112
    static constexpr std::uint32_t kMarkBytes[3] = {512, 517, 2048};          // the page check's bytes
    static constexpr std::uint32_t kMinPageWords = 2049;                       // the checks reach word 2048

    template <class... Args>
    explicit BBMgr_MPF_Uboot(Args... args) : BBMgr_GenericMPF(args...)
    {
        Allocate();
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_Uboot>(params); }

    ~BBMgr_MPF_Uboot() override;

    void Initialize() override;
    using BBMgr_GenericMPF::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, unsigned short* expected, unsigned short* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int block, unsigned short* result) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;

    virtual void GetBlankPage(DATA_MODE_E& mode, unsigned char** pages);
    virtual void GetBBTable(int type, DATA_MODE_E& mode, unsigned char** pages);
    // type 1: main copy, 2: mirror, other: no pattern.
    virtual void GenerateBBTable(int type, unsigned char* page, BB_LIST_ENTRY* list, int count);
    virtual void InsertECCInPage(unsigned char* page);
    virtual void PopulateSubPageBuffer(int i, unsigned char* page, unsigned char* sector);
    virtual void CopyECCToPageBuffer(int i, unsigned char* page, unsigned char* parity);
    virtual void RearrangePageBuffer(unsigned char* page);

private:
    void Allocate();
    // Fails lanes whose table area holds a bad block or whose partition data
    // reach a table block; true when no socket is left.
    bool CheckTableArea();

    std::vector<unsigned char> m_pBlankPage;
    std::vector<unsigned char> m_pTablePage[MAX_SOCKET_NUM];
    std::vector<unsigned short> m_pwMarkData;
    std::vector<unsigned short> m_pwMarkMask;
    std::vector<unsigned char> m_pBadBlockInfo;
};
