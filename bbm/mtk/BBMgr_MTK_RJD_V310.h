// The RJD/NF7/PB3 layout, V310: an IM file that carries its own layout.
// The image's first 48 main-area bytes (twelve 32-bit words) describe the
// device it was built for and point to three tables inside the image:
//
//   word 0   block size KB << 16 | page main bytes
//   word 2   feature set << 8 | bus width
//   word 3   ECC version << 16 | FDM version
//   word 4   IMEX version
//   word 8   offset of the boot table    (entries of 16 bytes:
//   word 9   offset of the image table    start, blocks, flags, reserve)
//   word 10  offset of the control information (count, then physical
//            blocks in the order the code areas use them)
//   word 11  image entries << 16 | boot entries
//
// Per socket the boot areas and code images go onto good blocks, the FS
// regions (descriptor blocks, mapping-table blocks, data blocks) are
// remapped through their block tables with reserve groups, and logical
// block 0 is the dummy block: the socket's last good block, which carries
// the re-mark page by which a later job finds the bad blocks again.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"

class BBMgr_MTK_RJD_V310 : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
    // Image table flags.
    static constexpr std::uint32_t kFlagList = 0x01;
    static constexpr std::uint32_t kFlagFs = 0x04;
    static constexpr std::uint32_t kFlagUImage = 0x10;
    static constexpr std::uint32_t kFlagListPage1 = 0x20;
    static constexpr std::uint32_t kFlagRotate = 0x40;
    static constexpr std::uint32_t kFlagBImage = 0x80;
    static constexpr std::uint32_t kMaxGroups = 8;
    static constexpr std::uint32_t kDefaultRemarkBi = 0x1234;
    static constexpr std::uint32_t kRemarkTextMax = 512;

    // The fourteen scheme constructor values of BadBlockMgr, unchanged.
    template <class... Args>
    explicit BBMgr_MTK_RJD_V310(Args... args) : BBMgr_Qualcomm(args...)
    {
    }
    ~BBMgr_MTK_RJD_V310() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_RJD_V310>(params); }

    using BBMgr_Qualcomm::BlockNumTranslate;
    void Initialize() override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;

    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_MarkGetNumPages(int block) override;
    int BB_MarkQueryPage(int index, int block, int& page, unsigned short* expected, unsigned short* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int block, unsigned short* result) override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;

    // Image bytes from a raw offset: with mainOnly every page's spare area
    // is skipped; with swap16 on a 16-bit device the bytes of each 16-bit
    // unit are exchanged.
    void GetImageData(std::uint64_t offset, unsigned char* buffer, std::uint64_t bytes, bool mainOnly,
                      bool swap16);
    // The same read as little-endian 32-bit values.
    void GetImageWords(std::uint64_t offset, std::uint32_t* words, std::uint32_t count, bool mainOnly);

protected:
    struct Entry {   // one boot or image table entry
        std::uint32_t start, blocks, flags, reserve;
    };
    struct Record {   // pages of a placed boot area or code image
        std::uint32_t first, end, last;
    };
    struct Region {   // one FS region, from its descriptor
        std::uint32_t start;       // logical block of the descriptor
        std::uint32_t d0;          // descriptor blocks
        std::uint32_t GroupNum;          // reserve groups
        std::uint32_t PhysicalBlkNum;    // block table entries
        std::uint32_t DataBlknum;        // data blocks
        std::uint32_t RvdBlkStartAddr;   // first reserve entry
        std::uint32_t d7;          // mapping-table bytes
        std::uint32_t mapBlocks;   // M
        std::uint32_t firstEntry;  // its table in m_regionEntries
        std::uint64_t tableAt;     // its mapping table in the table buffers
        std::uint32_t MapStart() const { return start + d0; }
    };
    struct Lane {
        std::uint32_t* m_dwBlockMap = nullptr;     // logical -> physical
        std::uint32_t* m_dwCtrlIndex = nullptr;    // position in the physical progression
        unsigned char* m_BadMap = nullptr;         // 1 = bad or taken
        std::uint32_t* m_MapTableBytes = nullptr;  // changed mapping-table bytes per block
        unsigned char* page = nullptr;
        unsigned char* mapTable = nullptr;  // the lane's mapping-table copies
        Record* boot = nullptr;
        Record* code = nullptr;
        std::uint32_t m_BootArea1Start = 0, m_BootEnd = 0, m_CodeStartIdx = 0, m_CodeImage0End = 0;
    };

    [[noreturn]] void RaiseUnit(int code, int line, const char* text) const;
    std::uint32_t Pages() const { return m_pages_per_blk; }
    std::uint64_t ImageBytes() const { return std::uint64_t{m_dev_blocks} * m_pages_per_blk * m_page_sz_bytes; }
    // 32-bit and 16-bit values in a page, in the device's word order: on a
    // 16-bit bus the halves of a 32-bit value low first, each 16-bit unit
    // high byte first as the host delivers device words.
    void PutV32(unsigned char* at, std::uint32_t v) const;
    void PutV16(unsigned char* at, std::uint32_t v) const;
    std::uint32_t GetV32(const unsigned char* at) const;
    void SwapUnits(unsigned char* buf, std::uint64_t bytes) const;
    // The raw offset after taking `bytes` main-area bytes from `offset`.
    std::uint64_t AfterMain(std::uint64_t offset, std::uint64_t bytes) const;

    // Initialize, in steps (BBMgr_MTK_RJD_V310.cpp).
    void ReadHeader();
    void ReadTables();
    void CheckCodeImages();
    void ScanFsImages();
    void CheckEntries();
    void AllocateLanes();
    void ReadRemarkSettings();
    std::uint32_t WalkRegions(bool store);
    void FreeAll();

    // The remaps (RjdV310Map.cpp): false and the lane reported on failure.
    bool MapLane(int lane, bool& noneLeft);
    bool WithinAllowance(int lane, const Entry& e) const;
    bool BootRemap(int lane);
    bool CodeRemap(int lane);
    bool FsRemap(int lane);
    bool FsRegionRemap(int lane, const Region& r);
    bool Marked(int lane, std::uint64_t block) const;
    bool NextGood(int lane, std::uint64_t& x) const;
    std::uint32_t Progression(std::uint64_t x) const { return m_ctrlInfo[x]; }

    // The pages (RjdV310Pages.cpp).
    bool BuildTables(int lane, unsigned long block, unsigned long page, unsigned char* buf);
    bool BrlytPage(int lane, unsigned long block, unsigned long page, unsigned char* buf);
    bool CodeTablePage(int lane, unsigned long block, unsigned long page, unsigned char* buf);
    void SpacePage(int lane, unsigned char* buf);
    bool BlockListPage(int lane, unsigned long block, unsigned long page, unsigned char* buf);
    bool MapTablePage(int lane, unsigned long block, unsigned long page, unsigned char* buf);
    void ConvertFormat(const unsigned char* src, unsigned char* dst) const;
    void SectorCodes(unsigned char* page) const;
    void RemarkPage(unsigned long page, unsigned char* dst) const;
    const Entry* FirstWithBlocks(const Entry* table, std::uint32_t count) const;
    bool LastIsBImage() const;

    const char* m_src = "bbm\\BBMgr_MTK_RJD_V310";
    std::uint32_t m_header[12] = {};
    Entry* m_bootTable = nullptr;
    Entry* m_imageTable = nullptr;
    std::uint32_t m_bootCnt = 0, m_imageCnt = 0;
    std::uint32_t m_codeImageCnt = 0, m_fsImageCnt = 0;
    std::uint32_t* m_ctrlInfo = nullptr;   // phyBlkIdx
    std::uint32_t m_ctrlSize = 0;
    std::int32_t m_U_image_index = -1;
    Region* m_regions = nullptr;
    std::uint32_t m_regionCount = 0;
    std::uint32_t* m_regionEntries = nullptr;
    std::uint64_t m_regionEntriesTotal = 0;
    unsigned char* m_mapTableImage = nullptr;   // the image's mapping tables
    std::uint64_t m_mapTableTotal = 0;
    Lane m_lane[MAX_SOCKET_NUM];
    unsigned char* m_shared = nullptr;
    unsigned char* m_BIMismatch[2] = {};
    char m_remarkText[kRemarkTextMax + 1] = {};
    std::uint32_t m_remarkLen = 0;
    std::uint32_t m_remarkBi = kDefaultRemarkBi;
};
