// The skip rule shared by every skipping scheme: the n-th logical block of a
// region starting at block s (passed as s + n) lies on the n-th good block
// counted from s. Pure mapping over one lane's bad-block list, kept apart
// from the scheme classes so it can be checked on its own.
#pragma once
#include <cstdint>

// One entry of a lane's bad-block list. Remapping schemes keep the
// replacement block in repl_blk; the base class leaves it 0.
struct BB_LIST_ENTRY {
    std::uint32_t bad_blk;
    std::uint32_t repl_blk;
};

// The physical block for candidate block `logical` from start block `start`.
// The list need not be sorted. The rule does not subtract the start: callers
// pass logical >= start. The result is 64 bits wide so a run past the end of
// the device stays visible to the caller instead of wrapping.
inline std::uint64_t SkipRuleTranslate(const BB_LIST_ENTRY* list, std::uint32_t listed,
                                       std::uint64_t logical, std::uint64_t start)
{
    std::uint64_t p = logical;
    std::uint64_t lo = start;
    if (!list) listed = 0;
    for (;;) {
        std::uint32_t k = 0;
        for (std::uint32_t i = 0; i < listed; ++i) {
            const std::uint64_t b = list[i].bad_blk;
            if (lo <= b && b <= p) ++k;
        }
        if (k == 0) return p;
        // Every block up to p is now accounted for; the k blocks skipped may
        // themselves hide further bad blocks, so look again past p.
        lo = p + 1;
        p += k;
    }
}
