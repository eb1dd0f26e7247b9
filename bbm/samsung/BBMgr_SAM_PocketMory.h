// "Samsung PocketMory Filesystem": one, two or four banks, each with seven
// regions from the settings (logical blocks of a bank: 0 ... End_7):
//   1  system (its Option names banks and plane step)   2  TOC
//   3  mapped in good block pairs (bank 0)               4  data
//   5  context blocks (four candidates)                  6  VFS reserved area
//   7  data
// Bad data blocks of regions 4 and 7 are replaced from region 6 in the
// order of the bank's VFL context list. Per lane and bank the context goes
// to page 0 of the chosen context block and a marker to page 126 of the
// bank's first block (PocketMoryFormat.h draws both and the spare).
#pragma once
#include <cstdint>
#include <vector>

#include "BadBlockMgr.h"
#include "PocketMoryFormat.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    BBMgr_SAMSUNG_Pocketmory(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                             unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                             FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                             unsigned long die_img_start_addr, unsigned long die_end_addr,
                             unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                             unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_SAMSUNG_Pocketmory>(params);
    }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override { return m_img_blocks; }
    std::uint32_t NumBlocksReadGet() override { return m_img_blocks; }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    ~BBMgr_SAMSUNG_Pocketmory() override;

    static constexpr unsigned kRegions = 7;
    static constexpr unsigned long kMarkerPage = 126;
    static constexpr unsigned kContextCandidates = 4;

    // For tests.
    std::uint32_t Banks() const { return m_dwTotBankNum; }
    unsigned PlaneStep() const { return m_plane_step; }
    std::uint32_t DieSize() const { return m_die_size; }
    const unsigned char* Context(int lane, std::uint32_t bank) const { return m_context[lane][bank]; }
    std::uint32_t MapEntry(int lane, std::uint32_t logical) const { return m_map[lane][logical]; }
    std::uint32_t Pad(unsigned n) const { return m_dwPad[n]; }

private:
    void ReadRegions();
    void CheckRegions();
    void SelectGaps();
    void MakeVFLCxtLs();
    // One lane's map; false (after its report) when the lane failed.
    bool MapLane(int lane, bool& noneLeft);
    bool MapPairs(int lane, unsigned n, std::uint32_t bank);
    bool MapBlocks();
    // 0 when the lane lists `block` as bad, else 1.
    int CheckInitialBad(std::uint32_t block, int lane) const;
    bool FailLane(int lane, const char* fmt, bool& noneLeft);
    void MakeSpareData(unsigned char* page, std::uint8_t kind);
    std::uint32_t BankLogical(std::uint32_t bank) const { return bank * (m_region[7].end + 1); }
    std::uint32_t BankPhysical(std::uint32_t bank) const { return bank * m_bank_blocks; }
    [[noreturn]] void Fail(int code, int line, const char* text) const;

    pocketmory::Region m_region[kRegions + 1] = {};
    std::uint32_t m_dwPad[kRegions + 1] = {};
    std::uint32_t m_dwTotBankNum = 1;
    unsigned m_plane_step = 1;
    std::uint32_t m_die_size = 0;
    std::uint32_t m_bank_blocks = 0;
    static constexpr unsigned kMaxBanks = 4;
    std::uint32_t* m_map[MAX_SOCKET_NUM] = {};
    unsigned char* m_context[MAX_SOCKET_NUM][kMaxBanks] = {};
    std::uint32_t m_numbered[MAX_SOCKET_NUM][kMaxBanks] = {};
    unsigned m_failed_lanes = 0;   // bit i: lane i failed at this power-up
    std::vector<unsigned char> m_pages;   // a page per lane
    std::vector<unsigned char> m_blank;
};
