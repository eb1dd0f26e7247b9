// Minimal valid settings of "Graylind Bad Block Management" for the
// conformance sweep.
#include "ConformanceRows.h"

CONFORMANCE_ROWS(graylind)
{
    return {
        // Its partitions end at fixed blocks (the device needs 1024) and
        // block 0 takes eight pages of the system block; a boot partition
        // with room for the sweep's bad blocks and the image in it, eight
        // pages a block keeping the case short. Pages under 2112 bytes are
        // refused.
        {0x76,
         {{"Graylind_Skip: Boot and DMSS Size (in blocks)", 16},
          {"Graylind_Skip: Data 1 Size (in blocks)", 2},
          {"Graylind_Skip: Data 2 Size (in blocks)", 2}},
         [](schemetest::SchemeCase& c) {
             c.geo.dev_blocks = 2048;
             c.geo.pages_per_blk = 8;
         }},
    };
}
