// Skipping for large-page devices on which a fixed range of blocks must be
// good: a bad block reported inside the range fails that socket at once and
// is not listed, bad blocks elsewhere are skipped by the skip rule (with the
// skip scheme's three-argument translation slot). Shared
// by "Skip_Mirowen" (blocks 0 to 9) and "Skip with Required Good Blocks"
// (the range from the required-good settings); RequiredGoodStyle holds what
// differs. The mark array is built and offered through GetSpecialBBmark,
// but HasSpecialBBmark stays false, so the engine keeps its own mark test.
#pragma once
#include <cstdint>

#include "SkipSchemeBase.h"

struct RequiredGoodStyle {
    const char* className;          // trace lines
    bool rangeFromSettings;         // else blocks fixedStart .. fixedStart + fixedCount - 1
    std::uint32_t fixedStart;
    std::uint32_t fixedCount;
    // Mark-array entries of an 8-bit device and their code.
    const std::uint32_t* markWords8;
    std::uint32_t markWords8Count;
    unsigned short markCode8;
};

class BBMgr_RequiredGoodSkip : public SkipSlotSchemeBase {
public:
    static constexpr std::uint32_t kLargePageSpareWords = 64;

    BBMgr_RequiredGoodSkip(const RequiredGoodStyle& style, unsigned long dev_blocks, unsigned long img_blocks,
                           unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                           unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                           unsigned long die_start_addr, unsigned long die_img_start_addr,
                           unsigned long die_end_addr, unsigned long die_img_end_addr,
                           unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    void Initialize() override;
    // Nonzero when a socket failure it reported left no socket in the job.
    int ReportBadBlock(unsigned short socket_mask, unsigned long block) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_RequiredGoodSkip() override;

protected:
    void BuildMarkArray();

    const RequiredGoodStyle& m_style;
    std::uint32_t m_dwNeededGoodBlkStart;
    std::uint32_t m_dwNeededGoodBlkNum;
    unsigned short* m_pwSpecialBBmark;
    // A failure report of this detection pass found no socket left.
    bool m_noSocketLeft;
};
