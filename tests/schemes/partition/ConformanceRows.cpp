// Minimal valid settings of the partition family's schemes for the
// conformance sweep: one partition over the whole device, its data as many
// blocks as the device keeps good. The schemes offer every device block and
// number their logical blocks like the image's, so the image covers the
// device, as the engine gives it them.
#include "ConformanceRows.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

// QMP-style table in blocks: partition 1 over the device, the rest unused.
std::uint32_t Room(SchemeCase& c)
{
    c.imageBlocks = c.geo.dev_blocks;
    return c.geo.dev_blocks - c.geo.blk_bad_max;
}

void OneQmpPartition(SchemeCase& c)
{
    c.settings = QmpSettings({{0, c.geo.dev_blocks - 1, Room(c)}});
}

// SMP table in pages, one partition over the device.
void OneSmpPartition(SchemeCase& c)
{
    c.settings = SmpSettings({InPages({0, c.geo.dev_blocks - 1, Room(c)}, c.geo.pages_per_blk)});
}

// The boot schemes keep block 0 as partition 0, the rest of the device as
// partition 1 with the rest of the image.
void BootAndRest(SchemeCase& c)
{
    const std::uint32_t ppb = c.geo.pages_per_blk;
    const std::uint32_t room = Room(c);
    c.settings = SmpSettings({InPages({0, 0, 1}, ppb), InPages({1, c.geo.dev_blocks - 1, room - 1}, ppb)});
}

}  // namespace

CONFORMANCE_ROWS(partition)
{
    return {
        {kQmp, {}, OneQmpPartition},
        {kGeneric, {}, OneQmpPartition},
        {kXLoader, {}, OneQmpPartition},
        {kNfc, {}, OneQmpPartition},
        {kSmp, {}, OneSmpPartition},
        // Its default pair range lies beyond these small devices.
        {kSmpV21, {}, OneSmpPartition},
        {kSmpNoOmap, {}, BootAndRest},
        // It copies image block 0 through the host's work space (a block).
        {kSmpOmap, {}, BootAndRest,
         [](SchemeHarness& h) { h.Host().SetWorkSpaceSize(h.Case().geo.BlockBytes()); }},
    };
}
