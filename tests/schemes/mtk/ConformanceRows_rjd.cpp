// Minimal valid settings of the RJD layouts for the conformance sweep: one
// code partition from block 0 holding the image, skip-mapped (feature
// mode 3), no file-system area.
#include "ConformanceRows.h"

namespace {

void OnePartition(schemetest::SchemeCase& c)
{
    c.settings = {{"Feature set", 3},
                  {"FielSystem Start Block", 0xFFFFFFFFul},
                  {"Max Partitions", 1},
                  {"MTK Partition 0 Start", 0},
                  {"MTK Partition 0 Size", c.imageBlocks}};
}

}  // namespace

CONFORMANCE_ROWS(rjd)
{
    return {
        {0xB2, {}, OnePartition},
        {0xB9, {}, OnePartition},
    };
}
