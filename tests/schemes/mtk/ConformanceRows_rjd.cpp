// Minimal valid settings of the RJD layouts for the conformance sweep: one
// code partition from block 0 over the blocks the scheme offers,
// skip-mapped (feature mode 3), no file-system area. These schemes see the
// whole device as their image, as the engine gives it them.
#include "ConformanceRows.h"

namespace {

void OnePartition(schemetest::SchemeCase& c)
{
    c.imageBlocks = c.geo.dev_blocks;
    c.settings = {{"Feature set", 3},
                  {"FielSystem Start Block", 0xFFFFFFFFul},
                  {"Max Partitions", 1},
                  {"MTK Partition 0 Start", 0},
                  {"MTK Partition 0 Size", c.geo.dev_blocks - c.geo.blk_bad_max}};
}

}  // namespace

CONFORMANCE_ROWS(rjd)
{
    return {
        {0xB2, {}, OnePartition},
        {0xB9, {}, OnePartition},
    };
}
