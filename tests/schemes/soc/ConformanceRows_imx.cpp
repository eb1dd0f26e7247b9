// Minimal valid settings of the i.MX multi-partition schemes for the
// conformance sweep: one partition over the whole device, its data as many
// blocks as the device keeps good; the tables sit on its top blocks.
#include "ConformanceRows.h"
#include "../partition/PartitionTestUtil.h"

namespace {

using namespace parttest;

void OnePartition(SchemeCase& c)
{
    c.imageBlocks = c.geo.dev_blocks;
    c.settings = QmpSettings({{0, c.geo.dev_blocks - 1, c.geo.dev_blocks - c.geo.blk_bad_max}});
}

}  // namespace

CONFORMANCE_ROWS(imx)
{
    return {
        {0xDC, {}, OnePartition},
        {0xFC, {}, OnePartition},
        {0xEA, {}, OnePartition},
        {0xA0, {}, OnePartition},
    };
}
