// "Generic MPF NFC_IMX_ECC & BBT" (and "Generic MPF IMX27 BBT", a unit of
// its own on this class): up to 16 QMP partitions, each but the last
// skip-mapped on its own, the last one mapped one to one, and a flash
// bad-block table for an i.MX NAND flash controller in page 0 of the last
// partition's highest good block, pre-programmed before the data. The
// image carries the table's template as page 0 of block N-1; its bytes
// past the codes are kept. Q = main words / 4:
//
//   0 .. Q-1      two-bit cells (codes/CellTable.h), 00 bad, 11 good
//   Q .. Q+3      "Bbt0"
//   Q+4           version 0x01
//   Q+5           0xFF
//   Q+6 .. Q+8    make_ecc_512byte of bytes 0 .. 511, low byte first
//   Q+9 .. Q+10   make_ecc_3byte of bytes Q .. Q+2, low byte first
//   Q+11 ..       the template page's bytes
//
// (16-bit parts: every byte pair of the page swapped before the codes.)
// Detection reads page 0 of the last four blocks back (table style): a
// lane whose table is found reports the bad blocks it lists; a lane
// without one beside lanes with one fails with 0x4242.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::size_t kMarkEntries = 64;
    static constexpr int kTablePages = 4;       // page 0 of blocks N-4 .. N-1
    static constexpr std::size_t kTagBytes = 6;  // "Bbt0", version, 0xFF
    static constexpr std::size_t kEcc512At = 6;  // offsets from Q
    static constexpr std::size_t kEcc3At = 9;
    static constexpr std::size_t kTableEnd = 11;
    static constexpr std::size_t kEccSector = 512;
    static const PartitionLayout kLayout;

    template <class... Args>
    explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(Args... args)
        : PartitionScheme(kLayout, "bbm\\BBMgr_GMPF_NFC_IMX_ECC_BBT", args...)
    {
        m_core.MapOutsideAsIdentity(true);
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_GMPF_NFC_IMX_ECC_BBT>(params);
    }

    ~BBMgr_GMPF_NFC_IMX_ECC_BBT() override;

    void Initialize() override;
    using PartitionScheme::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    int GetNumBlocksPreProg() override;
    std::uint32_t GetPreProgBlock(unsigned long index, unsigned long* aux) override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, unsigned short** data) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;

    // Rebuilds the maps and each lane's table block; true when a report
    // left no socket in the job.
    bool MapBlocks();
    void PrintMappedBlocks(int lane);
    void SwapEndianBuff(unsigned char* buf, unsigned long bytes);
    // Page words as the table pass delivers them into bytes: width 0 the
    // device's, count 0 a whole page.
    void Flexmemcpy(unsigned char* dst, unsigned short* src, unsigned long count, unsigned width);

    // Highest used partition + 1 (0: none used), known after Initialize.
    int MaxPartitions() const { return max_partitions; }
    // Lane's table block (kNoBlock: none), known after detection.
    std::uint32_t TableBlock(int lane) const { return m_tableTarget[lane]; }

private:
    std::uint32_t Q() const { return m_mainarea_words / 4; }
    unsigned long Debug() const;
    void Log(const char* text) { m_flashapi_p->EvtLogPost(text); }
    bool LaneBad(int lane, std::uint32_t block) const;
    // Partition whose blocks hold `logical` or -1.
    int PartitionOf(std::uint32_t logical) const { return m_core.EntryOf(logical); }
    void CheckPartitions() const;
    void BuildMarks();
    void BuildTablePage(int lane, unsigned char* page);

    unsigned short* m_pwSpecialBBmark = nullptr;
    unsigned char* m_pPageBuf[MAX_SOCKET_NUM] = {};
    int m_iTablePageIndex = -1;
    unsigned char* m_pBadBlockInfo = nullptr;
    std::uint32_t m_dwTableBlock[MAX_SOCKET_NUM] = {};  // where a lane's table was found, 0 none
    std::uint32_t m_tableTarget[MAX_SOCKET_NUM] = {PartitionCore::kNoBlock, PartitionCore::kNoBlock,
                                                   PartitionCore::kNoBlock, PartitionCore::kNoBlock};
    int max_partitions = 0;
};
