// "ADI With ZelFS System": a device prepared for the ZelFS file system on
// an ADI platform (N device blocks, M the bad-block maximum, V map blocks,
// E = M + V, U = image blocks - E user logical blocks):
//
//   0 .. 7          boot partition, skip-mapped; blocks B .. 7 take no data
//   8 .. N - E - 1  user blocks on their own numbers, a bad one replaced
//   N - E .. N - 1  reserved area: V map blocks from its bottom (its first
//                   V good blocks), replacements from its top down
//
// Logical blocks U .. U + V - 1 are the map blocks. Page p of map block j
// carries entries 120p .. 120p + 119 of the lane's E entries (entry k for
// block N - E + k) as a ZelFS map table (ZelfsMapTable.h) with
// word 1 = p + j x ceil(E / 120), word 2 = p; later pages are 0xFF.
// Entry values: 0xFFFFFF free, 0xFFFFFC map block, 0xFFFFF9 bad, else the
// bad block replaced. Rest of the main area 0xFF; spare area:
//
//   0 .. 7   0xFF
//   8 .. 10  3-byte Hamming code of main bytes 0 .. 511
//   11, 12   bytes 0, 1 of the spare code over spare bytes 2 .. 7
//   13       0xFF
//   14       byte 2 of that code
//   15 ..    0xFF
//
// On a 16-bit bus whose host does not already deliver words in device
// order the two bytes of every word of a map page are exchanged.
#pragma once
#include <cstdint>
#include <vector>

#include "BadBlockMgr.h"

class BBMgr_ADI_ZelFS : public BadBlockMgr {
public:
    BBMgr_ADI_ZelFS(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                    unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                    FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                    unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                    unsigned long dev_max_img_size, unsigned long bb_mark_offset);
    ~BBMgr_ADI_ZelFS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ADI_ZelFS>(params); }

    static constexpr std::uint32_t kBootBlocks = 8;
    static constexpr std::uint32_t kDefaultMapBlocks = 2;
    static constexpr std::uint32_t kSectorBytes = 512;
    static constexpr std::uint32_t kSpareBytes = 16;
    static constexpr std::uint32_t kSpareEccOffset = 8;
    static constexpr std::uint32_t kSpareCodeIn = 2;   // the spare code covers spare bytes 2 .. 7
    static constexpr std::uint32_t kSpareCode01 = 11;
    static constexpr std::uint32_t kSpareCode2 = 14;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    unsigned long NumWordsProgPerPageGet(unsigned long block, unsigned long page) override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;

    // The entries and map blocks of every lane; false (no lane fails here).
    virtual bool BMPBufferGenerate();

    void BootLoaderBlockMapGenerate();
    void SetSpareAreaValues(unsigned char* page, unsigned char* spare) const;

private:
    void BuildMapPage(int lane, std::uint32_t mapBlock, std::uint32_t page);
    std::uint32_t MapPages() const;

    std::uint32_t m_version = 0;      // V
    std::uint32_t m_bootCode = 0;     // B
    std::uint32_t m_entryCount = 0;   // E
    std::uint32_t m_rbaStart = 0;
    std::uint32_t m_userBlocks = 0;   // U
    std::vector<std::uint32_t> m_entries[MAX_SOCKET_NUM];
    unsigned long m_bootMap[MAX_SOCKET_NUM][kBootBlocks] = {};
    std::vector<std::uint8_t> m_mapPage[MAX_SOCKET_NUM];
    std::vector<unsigned long> m_mapBlocks[MAX_SOCKET_NUM];
    std::vector<std::uint8_t> m_blank;
};
