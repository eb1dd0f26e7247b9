// The Pratterly2 device layouts as data, and the pure per-lane mapping they
// give over one lane's bad-block list.
//
// Logical blocks, in order (N device blocks, L language regions):
//
//   0                      skip from 0 (block 0 itself)
//   1 .. 64                skip from 1, limit 64
//   65 ..                  the small regions, each a good run of its size,
//                          searched one after the other from 65
//   .. target              every block left before the fixed target lands
//                          on the target (192 / 128)
//   area starts ..         skip areas, each from its start up to the next
//                          start (the last one up to R_0)
//   R_k .. R_k + 397       language region k (R_k = R_0 + 398k): two good
//                          runs of 2 (A_k, B_k), a skip part up to R_k + 67
//                          and a skip part from R_k + 68
//   N - final .. N - 1     the final area, skip from its start
//
// A limit clamps a skip that runs past its area. A logical block owns its
// physical block only where its own rule lands there: clamped blocks and
// the blocks collapsed onto the target (except the target itself) share a
// block with another logical block, and a bad target is owned by nobody.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "SkipRule.h"

namespace pratterly2 {

constexpr std::uint32_t kFirstSkipEnd = 64;       // blocks 1 .. 64
constexpr std::uint32_t kSmallRegionsFrom = 65;
constexpr std::uint32_t kLanguageBlocks = 398;
constexpr std::uint32_t kLanguageRunPart = 68;    // R_k .. R_k + 67: the runs and their skip part
constexpr std::uint32_t kMaxSmallRegions = 10;
constexpr std::uint32_t kMaxSkipAreas = 3;
constexpr std::uint32_t kMaxLanguages = 5;
constexpr std::uint32_t kMaxFixedTables = 2;

struct SmallRegion {
    std::uint8_t blocks;
    // Management-page entries after the start: start + blocks, 0 to 2 times.
    std::uint8_t endEntries;
};

struct SkipArea {
    std::uint32_t start;
    // Whether the management page also names the area's first good block.
    bool firstGoodEntry;
};

// An address table in a fixed image block: its addresses move into the
// physical block of `target`, their codes go to block `codes`.
struct FixedTable {
    std::uint32_t table;
    std::uint32_t codes;
    std::uint32_t target;
};

struct Layout {
    const char* src;        // error source "bbm\<unit>"
    const char* dtorLine;
    std::span<const SmallRegion> small;
    std::uint32_t collapseTarget;
    std::span<const SkipArea> areas;
    std::uint32_t finalBlocks;   // 0: no final area
    std::span<const FixedTable> fixedTables;
    // Work-area slots (one image block each): the fixed tables' group of
    // ten from fixedSlot (2 image blocks, then 2 per lane), the language
    // regions' groups of thirty from languageSlot.
    std::uint32_t fixedSlot;
    std::uint32_t languageSlot;

    std::uint32_t SmallBlocks() const;
    // First logical block of language region 0 on N blocks with L regions
    // (0 when they do not fit).
    std::uint32_t LanguageStart(std::uint32_t devBlocks, std::uint32_t languages) const;
    // Slots the work area must hold.
    std::uint32_t WorkSlots(std::uint32_t languages) const;
    // Whether the fixed layout, L language regions and the final area fit N
    // blocks with at least one block in every skip area.
    bool Fits(std::uint32_t devBlocks, std::uint32_t languages) const;
};

// Image blocks of a language region copied to the work area (offsets from
// R_k), and the tables among them: offset index j's addresses get their
// codes in offset index kRegionCodeOf[j].
constexpr std::array<std::uint32_t, 6> kRegionCopied = {0, 1, 2, 3, 68, 69};
constexpr std::array<std::uint32_t, 3> kRegionTables = {0, 1, 4};
constexpr std::array<std::uint32_t, 6> kRegionCodeOf = {2, 3, 0, 0, 5, 0};
constexpr std::uint32_t kRegionSlots = 6 * 5;   // 6 image blocks, 6 per lane
constexpr std::uint32_t kFixedSlots = 2 * 5;

// One lane's searches: the region starts and the blocks the management page
// names. A search that runs past its area is held at the area's end and
// recorded in `fault` (the first one), which fails the lane.
struct LaneMap {
    std::uint32_t first1 = 1;   // first good block at or above 1
    std::array<std::uint32_t, kMaxSmallRegions> smallStart{};
    std::array<std::uint32_t, kMaxSkipAreas> areaGood{};
    std::array<std::uint32_t, kMaxLanguages> a{}, b{}, c{}, d{};   // d: first good above c
    bool fault = false;
    std::uint32_t faultFrom = 0;   // where the failed search started
};

struct Translation {
    std::uint32_t physical;
    bool owns;
};

// The pure mapping of one lane: the layout on N blocks with L regions over
// the lane's listed bad blocks.
class LaneMapper {
public:
    LaneMapper(const Layout& layout, std::uint32_t devBlocks, std::uint32_t languages, const BB_LIST_ENTRY* list,
               std::uint32_t listed);

    LaneMap Search() const;
    Translation Translate(const LaneMap& m, std::uint32_t logical) const;

    bool Bad(std::uint64_t block) const;
    std::uint64_t FirstGood(std::uint64_t from) const;
    std::uint64_t GoodRun(std::uint64_t from, std::uint32_t count) const;

private:
    Translation SkipArea(std::uint32_t logical, std::uint32_t start, std::uint32_t last) const;
    // `value` if it is at most `last`, else `last` with the fault recorded.
    static std::uint32_t Bounded(LaneMap& m, std::uint64_t value, std::uint64_t last, std::uint32_t from);

    const Layout& m_layout;
    std::uint32_t m_dev_blocks;
    std::uint32_t m_languages;
    std::uint32_t m_r0;
    const BB_LIST_ENTRY* m_list;
    std::uint32_t m_listed;
};

}  // namespace pratterly2
