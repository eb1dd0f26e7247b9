// The skip rule on all four lanes at once, for the skipping schemes that
// refuse a result past the device on every lane, whether the lane is still
// in the job or not. Kept apart so those schemes share one copy instead of
// each looping over the lanes on its own.
#pragma once
#include <cstdint>

#include "SkipRule.h"

// physical[i] = the skip rule of lane i for candidate `logical` from block
// `start` (lists[i] with listed[i] entries). Returns false when any lane ran
// to or past devBlocks; every lane's result is written either way.
inline bool SkipRuleAllLanes(BB_LIST_ENTRY* const lists[4], const std::uint32_t listed[4], std::uint64_t logical,
                             std::uint64_t start, std::uint32_t devBlocks, unsigned long* physical)
{
    bool inside = true;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t p = SkipRuleTranslate(lists[i], listed[i], logical, start);
        if (p >= devBlocks) inside = false;
        physical[i] = static_cast<unsigned long>(p);
    }
    return inside;
}
