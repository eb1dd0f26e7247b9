// The table-page skip layout shared by "Brenmoor Mode4 style" and "Brenmoor
// Mode5 style": the image lies on the good blocks after block 0 by the skip
// rule, and every page of block 0 carries a table page listing the socket's
// bad blocks (unless "device blocks offset" moves the image up, in which
// case there is no table). The two differ only in the page's signature, the
// width of its count and whether the table block is switched into the
// host's selection; those differences are the ModeTableLayout.
//
// Table page (the whole device page, spare area included, byte offsets):
//
//   0 .. 12   signature, 13 characters, no terminator
//   13        0x00
//   14, 15    0xFF 0xFF
//   16 ..     count = listed bad blocks + 1, countBytes wide, low byte first
//   .. list   0x00 up to the first entry
//   list ..   each listed bad block, 16 bits, low byte first, in list order
//   rest      0xFF
#pragma once
#include <cstdint>

#include "BBMgr_Skip.h"

struct ModeTableLayout {
    const char* className;       // the destructor's trace line
    const char* signature;       // kSignatureBytes characters
    std::uint32_t countBytes;    // 1 (Mode4) or 2 (Mode5)
    std::uint32_t listOffset;    // byte of the first list entry
    bool selectTableBlock;       // switch the table block into both selection maps
};

class BBMgr_ModeTableSkip : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kSignatureBytes = 13;
    static constexpr std::uint32_t kCountOffset = 16;
    // Setting that moves the image up and drops the table block.
    static const char* const m_spec_func_offset;

    BBMgr_ModeTableSkip(const ModeTableLayout& layout, unsigned long dev_blocks, unsigned long img_blocks,
                        unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                        unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                        unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
                        unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                        unsigned long bb_mark_offset);

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    using BBMgr_Skip::BlockNumTranslate;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_ModeTableSkip() override;

    // The table page of a lane as built after the last detection (null
    // before Initialize).
    const unsigned char* TablePage(int lane) const { return m_table_page[lane]; }

protected:
    // Bad blocks the page has room for.
    std::uint32_t TableCapacity() const;
    // Builds lane's table page; false when its list does not fit the page
    // (the page is then left all 0xFF).
    bool BuildTablePage(int lane);

    const ModeTableLayout& m_layout;
    unsigned char* m_table_page[MAX_SOCKET_NUM];
    std::uint32_t m_dev_blocks_offset;
};
