// "Samsung Windows CE style": a replacement pool in the device's top
// m_blk_bad_max blocks and, per lane, the BBFI table in the highest good
// block T. Every bad block gets the next good pool block below T.
//
// Table block T (logical block dev - max - 1):
//   page 0       the image's first page
//   pages 1 ...  the BBFI table, (pages per block - 1) pages
// Every other block holds the image moved by one page: device page p is
// image page p + 1, the last page image page 0 of the next block.
//
// BBFI table, in 16-bit positions (W main words, S spare words a page):
//   position 0                      the count of bad blocks, low byte first
//   position l + 1 + ((l+1) div W) S   block l: its replacement, low byte
//                                   first, or FF FF for a good block
// so each table page is W positions of entries and S of spare; the spare
// of a table page whose entries are complete is the image's first-page
// spare with the make_ecc_512 bytes of the page's first 512 bytes at
// spare bytes 8-10.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBMgr_SamMS : public BadBlockMgr {
public:
    BBMgr_SamMS(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                unsigned char dev_word_bits, unsigned long die_start_addr, unsigned long die_img_start_addr,
                unsigned long die_end_addr, unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                unsigned long bb_mark_offset);

    // Factory marks at spare byte 2.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static constexpr unsigned long kMarkOffset = 2;

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    ~BBMgr_SamMS() override;

    // The entry of `block` in a lane's table.
    unsigned char* GetPointerToBlockInBBFI(unsigned char* table, unsigned long block) const;

    // For tests: a lane's table block, count and table.
    std::uint32_t TableBlock(int lane) const { return m_table_blk[lane]; }
    std::uint32_t TableCount(int lane) const { return m_bad_count[lane]; }
    const unsigned char* Table(int lane) const { return m_bbfi[lane]; }
    std::uint32_t TableSize() const { return m_table_size; }

private:
    bool Bad(int lane, std::int64_t block) const;
    std::uint64_t Position(std::uint64_t block) const;
    // The spare of table page q (entries complete): template and code.
    void WriteTablePageSpare(unsigned char* table, std::uint64_t q);
    // Builds one lane's table; false when the lane has too many bad blocks.
    bool BuildLane(int lane);
    std::uint32_t TableLogicalBlock() const { return m_dev_blocks - m_blk_bad_max - 1; }
    [[noreturn]] void Fail(int code, int line, const char* text) const;

    std::uint32_t m_table_blk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_bad_count[MAX_SOCKET_NUM] = {};
    std::uint32_t m_pool_top[MAX_SOCKET_NUM] = {};
    unsigned char* m_bbfi[MAX_SOCKET_NUM] = {};
    unsigned char* m_first_page = nullptr;
    unsigned char* m_next_page = nullptr;
    unsigned char* m_spare_template = nullptr;
    std::uint32_t m_spare_template_sz = 0;
    std::uint32_t m_table_size = 0;
};
