// The Icera boot layout shared by "BBM ICERA" and "BBM ICERA 4bit ECC":
//
//   block 0 .. H-1      header copies, not remapped; per lane page 0 is the
//                       header page, page 1 the bad-block bitmap page
//   block H .. S0-1     boot code copies skip-mapped from H; the last P of
//                       these (the spare boot blocks) are switched out
//   block S0 .. X-1     up to five file-system partitions, each skip-mapped
//                       from its start with its own allowance; blocks in
//                       no partition are switched out
//
// Header page (little-endian image of the page, 32-bit fields):
//   0 .. 3    checksum of bytes 4 .. 59
//   4 .. 15   image bytes
//   16 .. 19  device blocks
//   20 .. 23  copy index a (byte 20; bytes 21 .. 23 zero)
//   24 .. 39  physical first blocks of boot code copies 0 .. 3 in the lane
//   40 ..     image bytes (the 4-bit layout adds a field at 56 .. 59)
// Bitmap page: main area zero but bit b % 8 of byte b / 8 for each bad
// block b of the lane; spare area 0xFF.
// Both pages carry a code per 528-byte chunk in spare bytes 8 + 16j on,
// written by the derived scheme. On a 16-bit bus the little-endian image
// is coded and then put into device order, each byte pair exchanged.
// The bitmaps of a programmed device are read back in the table style.
#pragma once
#include <cstddef>
#include <cstdint>

#include "BadBlockMgr.h"

class IceraBootBase : public BadBlockMgr {
public:
    IceraBootBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                  unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                  FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                  unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                  unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, unsigned short** data) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;
    ~IceraBootBase() override;

    // Index 0 to 4 of the first used partition holding the block, or -1.
    int FindFSPartition(unsigned long block) const;

protected:
    static constexpr std::uint32_t kChunkBytes = 528;
    // Spare byte of chunk j's code: kCodeAt + kCodeStride * j.
    static constexpr std::uint32_t kCodeAt = 8;
    static constexpr std::uint32_t kCodeStride = 16;
    static constexpr std::uint32_t kHeaderPage = 0;
    static constexpr std::uint32_t kBitmapPage = 1;

    // The scheme's own parts: its name in trace lines and messages' source,
    // the code bytes per chunk, the coding of a page's little-endian image
    // (every chunk in order) and the header fields beyond the shared ones.
    virtual const char* ClassName() const = 0;
    virtual const char* SourceName() const = 0;
    virtual std::uint32_t ChunkCodeBytes() const = 0;
    virtual void CodeChunks(std::uint8_t* page) const = 0;
    virtual void PutExtraHeaderFields(std::uint8_t* page, int lane) { (void)page, (void)lane; }

    std::uint32_t ChunkCount() const { return m_page_sz_bytes / kChunkBytes; }
    std::uint32_t BootCopyBlocks() const { return m_dwBootCodeBlocks; }
    std::uint32_t HeaderCopies() const { return m_dwNumHeaderCpy; }
    // Physical block per lane of a boot-area block, by the skip rule from H.
    void BootBlockTranslate(std::uint64_t logical, unsigned long* physical);

private:
    struct FsPartition {
        std::uint32_t start = 0;
        std::uint32_t blocks = 0;
        std::uint32_t allowance = 0;
        bool used = false;
    };
    static constexpr int kPartitions = 5;

    void ReadSettings();
    void SetUpPartitions();
    void CheckPageShape();
    void BuildHeaderPage(std::uint8_t* page, const unsigned char* image, unsigned long block, int lane);
    void BuildBitmapPage(std::uint8_t* page, int lane) const;
    bool LaneLists(int lane, std::uint32_t block) const;
    // The lane's area counts against their limits: the message, or nothing.
    bool AreaMessage(int lane, char* text, std::size_t size) const;
    bool ReadPageCodesMatch(int lane, int index);
    void MergeBitmap(const std::uint8_t* page, int lane);

    std::uint32_t m_dwNumHeaderCpy = 4;
    std::uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
    std::uint32_t m_dwBootCodeBlocks = 1;
    std::uint32_t m_dwBootCodeCopies = 4;
    std::uint32_t m_dwImageFSStartBlock = 16;
    std::uint32_t m_dwSpareBootBlocks = 0;
    FsPartition m_fs[kPartitions];
    unsigned char* m_BadBlockInfo_p = nullptr;
    int m_lastTablePage = -1;
    unsigned char* m_header[MAX_SOCKET_NUM] = {};
    unsigned char* m_bitmap[MAX_SOCKET_NUM] = {};
    unsigned char* m_out[MAX_SOCKET_NUM] = {};
};
