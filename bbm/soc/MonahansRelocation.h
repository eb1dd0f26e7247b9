// The 'NR' relocation rule shared by the Monahans schemes and "Boot Rom": a
// pool of N reserved blocks is kept out of the image; each bad block of a
// lane gets a good pool block as its replacement, the lowest bad block the
// first good block counted from the pool's far end (top down from T - 1,
// or, for "Boot Rom" with the direction up, bottom up from S). Block 0's
// last page carries each lane's relocation table in front of the image's
// bytes of that page, and the scheme's own code in its spare area:
//
//   byte 0-1      'N' 'R'              (16-bit words: stored as 52 4E)
//   byte 2-3      listed bad blocks c
//   byte 4+4j     bad block j, its replacement (0xFFFF inside the pool)
//   ... 3+4N      0xFF
//   4+4N ...      the image's bytes of the page, spare area included
//
// 16-bit values low byte first on an 8-bit bus, high byte first on a
// 16-bit bus (every byte pair of the little-endian image exchanged). Only
// 2048 + 64-byte pages (8-bit, or 1024 + 32 words) take this layout.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class MonahansRelocation : public BadBlockMgr {
public:
    static constexpr std::uint32_t kSpareBytes = 64;     // the only spare size served
    static constexpr std::uint32_t kSignature = 0x524E;  // 'N' 'R' as a little-endian value
    static constexpr std::uint32_t kCountAt = 2;
    static constexpr std::uint32_t kEntriesAt = 4;
    static constexpr std::uint32_t kEntryBytes = 4;      // bad block, replacement
    static constexpr std::uint32_t kInsidePool = 0xFFFF; // replacement shown for a pool block
    static constexpr std::uint32_t kForceFFPages = 24;   // the last pages of block 0, table page included
    static constexpr std::uint32_t kSectorBytes = 512;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~MonahansRelocation() override;

    // The slot after the destructor: a listed bad block goes to its
    // replacement, any other block stays (start is not used).
    virtual void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start);

protected:
    // unit: the source name errors carry; traceName: the class the trace
    // lines name.
    MonahansRelocation(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                       unsigned long die_img_start_addr, unsigned long die_end_addr,
                       unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                       unsigned long bb_mark_offset, const char* unit, const char* traceName);

    // Settings of the scheme itself, read right after the default Initialize.
    virtual void ReadSchemeSettings();
    // N, the pool's place and the switches: the "MON: ..." settings here.
    virtual void ReadPoolSettings();
    // Writes the scheme's code into the spare area of an assembled table
    // page (called only while the code switch is on).
    virtual void WriteTableCode(unsigned char* page) = 0;

    // N from a required setting, refused beyond the device or when the
    // table would not leave room in the main area.
    void ReadReservedCount(const char* setting);
    [[noreturn]] void Fail(int code, int line, const char* text) const;
    std::uint32_t Sectors() const { return m_mainarea_sz_bytes / kSectorBytes; }
    std::uint8_t* Spare(unsigned char* page) const { return page + m_mainarea_sz_bytes; }

    // The table-page codes of the family (MonahansTableCodes.cpp).
    // The 6-byte ECC of every sector at spare 40 + 6s (pairs exchanged on a
    // 16-bit bus).
    void WriteSixByteCode(unsigned char* page) const;
    // The two 3-byte codes of every sector at spare 40 + 6s, pairs exchanged
    // when swapPairs.
    void WriteTwoThreeByteCode(unsigned char* page, bool swapPairs) const;
    // Spare 8 + 16s ... 15 + 16s of every sector set to 0xFF, where the
    // device's own ECC goes.
    void EraseOnChipEccBytes(unsigned char* page) const;
    // The boot-ROM parity of page bytes 0 ... 2079 reversed into spare
    // 32 ... 61 (on a 16-bit bus with each pair exchanged). overSwapped: on
    // a 16-bit bus the parity is taken over a copy with every byte pair
    // exchanged, that is over the bytes in 8-bit order.
    void WriteBootRomParity(unsigned char* page, bool overSwapped);
    // A host buffer, or 553 with this family's text.
    void* Alloc(std::size_t bytes, int line);

    std::uint32_t m_dwReservedBlocks;   // N
    std::uint32_t m_dwPoolTop;          // T: first block above the pool
    std::uint32_t m_dwPoolStart;        // S: first pool block when counting up
    bool m_bCountDown;                  // replacements from T - 1 down (else from S up)
    bool m_bEccUpdate;                  // the table page gets the scheme's code
    bool m_bForceFF;                    // the 23 pages before the table page stay erased
    bool m_bWidthIsError;               // a bus of other than 1 or 2 bytes raises instead of skipping
    // Main-area sizes the scheme's code fits (its bytes inside the page or
    // the spare area); checked at Initialize while the code is on.
    std::uint32_t m_dwCodeMainMin = 0;
    std::uint32_t m_dwCodeMainMax = 0xFFFFFFFFu;

private:
    std::int64_t PoolFirst() const;
    void BuildTable(int lane, std::uint32_t listed);
    std::uint32_t Replacement(int lane, std::uint32_t listed, std::uint32_t bad) const;
    void PutWord(unsigned char* at, std::uint32_t v) const;

    const char* m_unit;
    const char* m_traceName;
    std::uint32_t* m_dwRepl[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwReplCount[MAX_SOCKET_NUM] = {};   // replacements valid for the lane's list
    unsigned char* m_tablePage[MAX_SOCKET_NUM] = {};
};
