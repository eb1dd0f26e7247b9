// Zoned skipping shared by "1000 Logical Block Skip" and "1000 Logical Block
// Skip 2.0": the device is cut into zones of 1024 physical blocks, each
// holding 1000 logical blocks skip-mapped inside the zone, so a bad block
// moves data only within its own zone and every zone keeps 24 spare blocks.
// Blocks past the last whole zone belong to no zone. The two schemes differ
// in where the zone boundaries fall in the logical numbering (ZoneSkipStyle).
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

struct ZoneSkipStyle {
    const char* className;     // the destructor's trace line
    // Zone 0 holds logical blocks 0 to 1000 (1001 blocks) and zone z >= 1
    // holds 1000z + 1 to 1000z + 1000; otherwise zone z holds 1000z to
    // 1000z + 999.
    bool firstZoneExtraBlock;
};

class BBMgr_ZoneSkip : public BadBlockMgr {
public:
    static constexpr std::uint32_t kZoneBlocks = 1024;
    static constexpr std::uint32_t kZoneLogical = 1000;
    static constexpr std::uint32_t kZoneSpare = kZoneBlocks - kZoneLogical;

    BBMgr_ZoneSkip(const ZoneSkipStyle& style, unsigned long dev_blocks, unsigned long img_blocks,
                   unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                   unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                   unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
                   unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_ZoneSkip() override;

    // Zone of logical block L, and the number the skip rule is applied to
    // from the zone's first block.
    std::uint32_t ZoneOf(std::uint64_t logical) const;
    std::uint64_t SkipNumber(std::uint64_t logical) const;

protected:
    // Lanes (bit i) a zone check of this style fails; posts and reports each.
    // A true *noneLeft when the host answered that no socket is left.
    virtual unsigned ZoneLimitCheck(bool* noneLeft);
    // Fails every lane, not yet in `failed`, on which some zone's last
    // offered logical block would run into the next zone and so share a
    // physical block with that zone's own blocks.
    void ZoneOverflowCheck(unsigned failed, bool* noneLeft);
    // Listed bad blocks of lane i inside zone z.
    std::uint32_t BadInZone(int lane, std::uint32_t zone) const;
    void SetZones() { m_num_zones = static_cast<std::uint16_t>(m_dev_blocks / kZoneBlocks); }

    const ZoneSkipStyle& m_style;
    std::uint16_t m_num_zones;
};
