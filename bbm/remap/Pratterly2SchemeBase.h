// The Pratterly2 device layouts: fixed regions kept intact around bad
// blocks (Pratterly2Layout.h), a management page per socket that names
// where each region lies on that socket's device, and per-socket copies of
// the image blocks that hold address tables, with the addresses moved to
// the socket's real blocks and their parity codes recomputed.
//
// Management page (page 0 of logical blocks 0 and 65; everything else 0xFF):
//
//   0 .. 9      "Pratterly2"
//   10 + 4i     index i = 0 .. 99: 32-bit big-endian block addresses
//               (block x pages per block x main bytes)
//   124 .. 127  parity code of bytes 0 .. 127 (taken over FF FF FF FF here)
//   128 + 4i    index 100 + i: the language regions, six entries each
//   252 .. 255  parity code of bytes 128 .. 255
//   256 + 4j    index 200 + j: the socket's j-th listed bad block
//
// Work area (the host's, one image block a slot): the image's table blocks
// and next to them each socket's copy, as the layout's slots say.
#pragma once
#include <cstdint>

#include "BBMgr_Skip.h"
#include "Pratterly2Layout.h"

class Pratterly2SchemeBase : public BBMgr_Skip {
public:
    // The layout and its language-region count, then the scheme parameters.
    Pratterly2SchemeBase(const pratterly2::Layout& layout, std::uint32_t languages, unsigned long dev_blocks,
                         unsigned long img_blocks, unsigned long pages_per_blk, unsigned long blk_bad_max,
                         unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                         unsigned char dev_word_bits, unsigned long die_start_addr, unsigned long die_img_start_addr,
                         unsigned long die_end_addr, unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                         unsigned long bb_mark_offset);
    ~Pratterly2SchemeBase() override;

    void Initialize() override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;

    // The management page's fields and codes.
    void Store_Address_Into_Managment_Block(int lane, std::uint32_t index, std::uint32_t block);
    void Store_ECC_Into_Managment_Block(int lane, int which, std::uint32_t code);
    static std::uint32_t tools_calculate_ecc(const std::uint8_t* data, std::uint32_t length);
    // First good block at or above start; first good run of count blocks.
    std::uint64_t Search_Valid_Block(int lane, std::uint64_t start) const;
    std::uint64_t Assign_Dynamic_Region(int lane, std::uint64_t start, std::uint32_t count) const;

    static constexpr std::uint32_t kSignatureBytes = 10;
    static constexpr std::uint32_t kCode0At = 124;
    static constexpr std::uint32_t kHalfBytes = 128;
    static constexpr std::uint32_t kCode1At = 252;
    static constexpr std::uint32_t kBadListAt = 256;
    static constexpr std::uint32_t kLanguageIndex = 100;
    static constexpr std::uint32_t kBadListIndex = 200;
    static constexpr std::uint32_t kEntriesPerLanguage = 6;
    static constexpr std::uint32_t kManagementBlock0 = 0;
    static constexpr std::uint32_t kManagementBlock1 = 65;
    // Byte of table index i in the management page.
    static std::uint32_t IndexOffset(std::uint32_t index);

protected:
    std::uint32_t m_languages;

private:
    pratterly2::LaneMapper Mapper(int lane) const;
    std::uint32_t LanguageStart() const { return m_layout.LanguageStart(m_dev_blocks, m_languages); }
    std::uint32_t BlockAddress(std::uint64_t block) const;
    std::uint64_t ImageBlockBytes() const;
    std::uint8_t* Slot(std::uint32_t slot) const;
    // The slot holding a lane's copy of `block` (lane -1: the image's own),
    // or null when the block is not copied.
    std::uint8_t* CopyOf(int lane, std::uint32_t block) const;

    // The image blocks the work area copies; at most kMaxCopied.
    static constexpr std::uint32_t kMaxCopied =
        pratterly2::kMaxLanguages * static_cast<std::uint32_t>(pratterly2::kRegionCopied.size()) + pratterly2::kMaxFixedTables * 2;
    std::uint32_t CopiedBlocks(std::uint32_t* blocks) const;

    void Check() const;
    void ReadTables();
    void RefreshCopies();
    void FixedEntries(int lane);
    void DynamicEntries(int lane, const pratterly2::LaneMap& m);
    void MoveTables();
    // Moves the words of one table block in each lane's copy, to the
    // lane's block of the block each names (fixedTarget null) or to the
    // lane's fixedTarget block; the codes go to codeBlock's copy.
    void MoveTable(std::uint32_t tableBlock, std::uint32_t codeBlock, const unsigned long* fixedTarget);
    // Writes the moved address v into `table` and its code into `codes`.
    void PutMoved(std::uint8_t* table, std::uint8_t* codes, std::uint64_t pos, std::uint32_t v) const;
    // Pages of blocks a lane does not own: nothing for an erased page, a
    // failed lane for any other.
    void KeepToOwnedBlocks(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data);

    const pratterly2::Layout& m_layout;
    std::uint8_t* m_managment[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_work_area = nullptr;
    pratterly2::LaneMap m_map[MAX_SOCKET_NUM];
};
