// Minimal valid settings of the FlashFX remapping schemes (bbm/remap/),
// for the conformance sweep.
#include "ConformanceRows.h"

namespace {

using schemetest::SchemeCase;

// The reserved area is 24 blocks in 1024 and needs at least 3 blocks (the
// BMP pair and one replacement): devices of 256 blocks give 6.
void ReservedAreaOfSix(SchemeCase& c) { c.geo.dev_blocks = 256; }

// The controller variants serve 512- and 2048-byte main areas only (others
// are refused at the first header page): this part's geometry becomes the
// 2048-byte one.
void ControllerPages(SchemeCase& c)
{
    ReservedAreaOfSix(c);
    if (c.geo.page_words * c.geo.WordBytes() != 512 && c.geo.page_words * c.geo.WordBytes() != 2048) {
        const auto bad = c.geo.blk_bad_max;
        c.geo = schemetest::Geometry::LargePage2k(256, bad);
    }
}

// The TI windows scaled to the sweep's small devices: leading blocks 0-1,
// windows 2-4 and 6-8 with one block of padding each, the file system
// from 10; the engine's reserved area of 6 (at least 3 blocks) under an
// image reaching past the file-system start.
void SmallTiWindows(SchemeCase& c)
{
    ReservedAreaOfSix(c);
    c.geo.blk_bad_max = 6;
    c.imageBlocks = 24;
}

}  // namespace

CONFORMANCE_ROWS(flashfx)
{
    return {
        {0x4C, {}, ReservedAreaOfSix},
        {0xD2, {}, ReservedAreaOfSix},
        {0xD4, {}, ReservedAreaOfSix},
        {0x8E, {}, ReservedAreaOfSix},
        {0x8D,
         {{"TI Parition: 1st Image Start Block", 2},
          {"TI Partition: 1st Image Code Size (blocks)", 3},
          {"TI Partition: 2nd Image Start Block", 6},
          {"TI Partition: 2nd Image Code Size (blocks)", 3},
          {"TI Partition: FS Image Start Block", 10}},
         SmallTiWindows},
        {0xCE, {}, ReservedAreaOfSix},
        {0xD0, {}, ControllerPages},
        {0x107, {{"ECC store from", 8}}, ControllerPages},
    };
}
