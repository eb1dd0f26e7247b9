// Minimal valid settings of the partition schemes that keep a bad-block
// table on the device, for the conformance sweep.
#include <string>

#include "ConformanceRows.h"

namespace {

// The 48 "QMP Partition n" settings with partition 1 at start..end holding
// `length` data blocks, the others unused.
void OneQmpPartition(schemetest::SchemeCase& c, std::uint32_t start, std::uint32_t end, std::uint32_t length)
{
    c.settings.clear();
    for (int n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        c.settings.push_back({p + "Start", n == 1 ? start : 0xFFFFFFFFul});
        c.settings.push_back({p + "End", n == 1 ? end : 0xFFFFFFFFul});
        c.settings.push_back({p + "Length", n == 1 ? length : 0});
    }
}

}  // namespace

CONFORMANCE_ROWS(partition_bbt)
{
    return {
        // One partition over the image (read back whole, reserve included),
        // with a reserve of the bad-block maximum; the table area (the last
        // four blocks) lies above it.
        {0xB8, {},
         [](schemetest::SchemeCase& c) {
             const std::uint32_t reserve = c.geo.blk_bad_max < c.imageBlocks ? c.geo.blk_bad_max : c.imageBlocks - 1;
             OneQmpPartition(c, 0, c.imageBlocks - 1, c.imageBlocks - reserve);
         }},
    };
}
