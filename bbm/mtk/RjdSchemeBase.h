// The RJD/NF7/PB3 layouts of MTK's flash-data-management tools. The image
// holds, in logical block order:
//
//   0 ... H-1                 header blocks, never programmed (H = Start[0])
//   Start[0] ... FS start-1   up to 16 code partitions (gaps not programmed)
//   FS start ...              file-system area, FMD 4 or FMD 5
//
// Code partitions are skip-mapped per lane, or (FMD 4 modes 1, 2 and FMD 5)
// placed after a predecessor's fixed extent or from the image's block
// table at "Map Table Offset" (a count word, then 32-bit entries). The FS
// area is placed region by region:
//   FMD 4: 256-block physical regions of 244 slots, each opened by its
//          pattern block; logical pattern blocks Q ... Q+R-1 follow the FS
//          blocks (Q = FS start + FS blocks), the placement table is the
//          block table's entries.
//   FMD 5: per region a descriptor of 48 bytes and its block table in the
//          image (never programmed), then the region's map block (the
//          mapping table) and its data blocks, bad homes replaced from
//          reserve groups.
// Every table page names the lane's own physical blocks (or block-table
// indices under FMD 5) and gets the MTK spare code. The V306 variant
// differs in its B-image and U-image rules and builds the ex-header while
// each page is built.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "ExcErrorMsg.h"

class RjdSchemeBase : public BBMgr_Qualcomm {
public:
    enum class Variant { Rjd, V306 };

    static constexpr int kPartitions = 16;
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
    static constexpr std::uint32_t kFmd5 = 0x500;
    static constexpr std::uint32_t kRegionBlocks = 256;
    static constexpr std::uint32_t kRegionSlots = 244;
    static constexpr std::uint32_t kExHeaderBytes = 128;
    static constexpr std::uint32_t kMaxGroups = 8;
    static constexpr std::uint32_t kMaxRegions = 255;

    // Partition attribute bits.
    static constexpr std::uint32_t kAttrList = 0x01;
    static constexpr std::uint32_t kAttrResb = 0x02;
    static constexpr std::uint32_t kAttrFs = 0x04;
    static constexpr std::uint32_t kAttrFirst = 0x08;
    static constexpr std::uint32_t kAttrUImage = 0x10;
    static constexpr std::uint32_t kAttrListPage1 = 0x20;
    static constexpr std::uint32_t kAttrList306 = 0x40;
    static constexpr std::uint32_t kAttrBImage = 0x80;

    RjdSchemeBase(Variant variant, const char* src, unsigned long dev_blocks, unsigned long img_blocks,
                  unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                  unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                  unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
                  unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset);
    ~RjdSchemeBase() override;

    using BBMgr_Qualcomm::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewDevicesNotify() override;

    // The spare area of a built page (main area `main`): the MTK code per
    // sector and the 16-bit sum, or in the FS layout the codes and (FMD 4)
    // the 32-bit value.
    void SetSpareAreaValues(const unsigned char* main, unsigned char* spare, bool fs, std::uint32_t value);
    // "ECC Version" 2: the ECC2 groups, no value and no sum.
    void SetSpareAreaValues_Ver2(const unsigned char* main, unsigned char* spare, bool fs);

    bool FMD4MapBlocks();
    bool FMD5MapBlocks();

protected:
    struct Region {             // one FMD 5 region, from its descriptor
        std::uint32_t log_blk_num;          // the map block
        std::uint32_t mapping_table_size;   // D7
        std::uint32_t group_num;
        std::uint32_t physical_blk_num;
        std::uint32_t data_blk_num;
        std::uint32_t rvd_start;
        std::uint32_t first_entry;          // index of its table in m_region_entries
    };
    struct ReMap {              // one replaced FMD 5 data block
        std::uint8_t region;
        std::uint16_t data_index;
        std::uint8_t group;
        std::uint16_t use_count;
        std::uint16_t ordinal;
    };

    // Job errors name the registered class's unit.
    [[noreturn]] void RaiseUnit(int code, int line, const char* text) const
    {
        if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, m_src, text);
        ExcErrorMsg(code, line, m_src, text);
    }
    int Mode() const { return static_cast<int>(m_Feature & 3u); }
    bool Fmd5() const { return m_FMDVersion == kFmd5; }
    std::uint32_t H() const { return m_dwPartitionStartBlock[0]; }
    bool Used(int i) const { return m_dwPartitionStartBlock[i] != kUnused; }
    // The block table of the pages: block map (FMD 4) or table index (FMD 5).
    std::uint32_t T(int lane, std::uint64_t logical) const;
    std::uint32_t Phys(int lane, std::uint64_t logical) const;
    bool ListedBad(int lane, std::uint64_t block) const;
    // The n-th good block of a lane counted from `from`.
    std::uint64_t GoodFrom(int lane, std::uint64_t from, std::uint64_t n) const;
    // Fails a lane still in the job with a job-log line; true when no
    // socket is left. A lane already failed is not reported again.
    bool FailLane(int lane, const char* text);
    bool FailLanef(int lane, bool& noneLeft, const char* fmt, ...);

    // Image reads.
    std::uint32_t ImageWord(std::uint64_t offset);
    std::uint32_t GetBlkDataInFile(std::uint32_t i);
    void GetExtBlkData(unsigned char* buffer);

    // Table pages (RjdPages.cpp).
    void MakeBootRecordPage(unsigned char* page, int lane);
    void MakeListHeaderPage(unsigned char* page);
    void MakeSpacePage(unsigned char* page, int lane);
    void MakeListPage(unsigned char* page, int lane);
    void MakeBlockListPage(unsigned char* page, int lane, int partition, std::uint32_t lo);
    void MakeExHeaderPage(unsigned char* buffer, int lane);
    void MakeExHeaderCopies();
    void InsertExHeader(unsigned char* page, int lane, unsigned long pageIndex);
    void MakePatternPage(unsigned char* page, int lane, std::uint32_t region);
    void MakeMappingTablePage(unsigned char* page, int lane, unsigned long pageIndex, std::uint32_t region);

    // Which table page a logical page is: 0 none, else the case number.
    int TablePageCase(unsigned long block, unsigned long page, int& partition, std::uint32_t& arg) const;
    int CodePartitionAt(unsigned long block) const;
    bool ListAttribute(int i) const;
    // List and space page parameters of the variant.
    int Limit() const;
    int UIndexInList() const;
    bool ULast() const;

    Variant m_variant;
    const char* m_src;

    std::uint32_t m_dwPartitionStartBlock[kPartitions] = {};
    std::uint32_t m_dwPartitionSize[kPartitions] = {};
    std::uint32_t m_dwPartitionAttribute[kPartitions] = {};
    std::uint32_t m_dwPartitionMaxblocks[kPartitions] = {};
    std::uint32_t m_ECCVersion = 0, m_FMDVersion = 0, m_Feature = 0, m_MapTableOffset = 0;
    std::uint32_t m_partitions = 0;
    std::uint32_t m_num_code_partitions = 0;
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_dwMapTableIndex[MAX_SOCKET_NUM] = {};
    unsigned char* m_page_buf[MAX_SOCKET_NUM] = {};
    unsigned char* m_pattern_data = nullptr;
    std::uint32_t m_FS_Start_L = 0, m_FS_Start_P = 0, m_FS_PhysBlocks = 0;
    std::uint16_t m_region_num = 0;
    std::uint32_t m_logical_blk_num = 0;
    std::uint8_t m_bFSArea = 0;
    std::uint32_t m_block_table_count = 0;   // FMD 5: entries of the image's block table
    std::uint16_t m_ex_header0 = 0, m_ex_header1 = 0;
    std::uint32_t m_ex_addr = 0;
    unsigned char* m_ex_header_data[MAX_SOCKET_NUM] = {};   // RJD: per lane; V306: [0] only
    std::uint32_t* m_BadBlksInRegion[MAX_SOCKET_NUM] = {};
    ReMap* m_dwReMapIndex[MAX_SOCKET_NUM] = {};
    std::uint32_t m_remap_count[MAX_SOCKET_NUM] = {};
    Region* m_logical_remap_blk = nullptr;
    std::uint32_t* m_region_entries = nullptr;   // every region's block table, in region order
    std::int32_t m_U_image_index = -1;
    unsigned m_failed_lanes = 0;

private:
    void ReadSettings();
    void ReadPartitions();
    void CheckLayout();
    void Allocate();
    void SelectBlocks();
    void ScanRegions();
    void FreeAll();
    bool MapCodeFmd4(int lane, bool& noneLeft);
    bool MapFsFmd4(int lane, bool& noneLeft);
    bool MapCodeFmd5(int lane, bool& noneLeft);
    bool MapFsFmd5(int lane, bool& noneLeft);
    bool CheckExtents(int lane, bool& noneLeft, int from);
    void BuildTablePage(int tcase, unsigned long page, int partition, std::uint32_t arg, int lane,
                        unsigned char* buf);
};
