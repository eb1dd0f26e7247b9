// The i.MX31/i.MX51 skip layouts with the boot table in the top blocks.
// Per socket lane a map of the whole device:
//
//   logical 0 .. N-B-5      data area: the skip rule from block 0
//           N-B-4 .. N-5    reserve (B blocks), switched out of programming;
//                           N-B-4 .. N-B-1 still carry their skip blocks,
//                           which the table names (its first-block field)
//           N-4 .. N-1      boot blocks: logical N-d on the d-th good block
//                           counted down from the top
//
// (N device blocks, B the bad-block maximum.) The first pages of every boot
// block carry the lane's copy of the boot table the image holds at the
// start of its block N-4. The copies sit in the host work area:
//
//   work area  | copy 0: the image's table | copy 1: lane 0 | ... | copy 4: lane 3 |
//
// each copy `tablePages` pages; a scheme patches its fields per lane once
// the lane's bad blocks are known (PatchLaneTable).
#pragma once
#include <cstdint>

#include "BBMgr_Skip.h"
#include "BootTablePage.h"

struct ImxBootLayout {
    const char* src;                // the unit, as errors name it
    const char* name;               // the scheme, as console lines name it
    std::uint32_t mainBytes;        // the only page shape taken
    std::uint32_t spareBytes;
    std::uint32_t tablePages;       // pages of each table copy
    std::uint32_t firstSpare;       // spare bytes after the first sector's data
    // True: the data area is switched in for programming; false: left as
    // the host has it (the reserve is switched out and the boot blocks in
    // either way).
    bool selectDataArea;
};

class ImxBootSkipBase : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kBootBlocks = 4;
    static constexpr std::uint32_t kCopies = 1 + MAX_SOCKET_NUM;
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    ImxBootSkipBase(const ImxBootLayout& layout, unsigned long dev_blocks, unsigned long img_blocks,
                    unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                    unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                    unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
                    unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset);
    ~ImxBootSkipBase() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

protected:
    struct Record {
        std::uint32_t use;
        std::uint32_t block;
    };

    // Before the error of a table without the signature.
    virtual void OnWrongSignature() {}
    // The lane's table copy, reset from copy 0, once the maps are built.
    virtual void PatchLaneTable(int lane, std::uint8_t* copy) = 0;

    // Page byte of the table field at data offset d.
    std::uint32_t FieldAt(std::uint32_t d) const { return boottable::PageByte(d, m_layout.firstSpare); }
    std::uint32_t TableBytes() const { return m_layout.tablePages * m_page_sz_bytes; }
    std::uint8_t* Copy(std::uint32_t c) const { return m_work_area + static_cast<std::size_t>(c) * TableBytes(); }
    // The first-block and count fields and the block fields of the used
    // records, all from the lane's map and list.
    void PatchCommonFields(int lane, std::uint8_t* copy) const;
    std::uint32_t MapEntry(int lane, std::uint32_t logical) const;
    // The first block of the reserve: N - B - 4.
    std::uint32_t ReserveStart() const { return m_dev_blocks - m_blk_bad_max - kBootBlocks; }

    const ImxBootLayout& m_layout;
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
    Record m_records[boottable::kRecords] = {};
    std::uint8_t* m_work_area = nullptr;

private:
    void SelectBlocks();
    void ReadTable();
};
