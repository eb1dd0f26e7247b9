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

}  // namespace

CONFORMANCE_ROWS(flashfx)
{
    return {
        {0x4C, {}, ReservedAreaOfSix},
        {0xD2, {}, ReservedAreaOfSix},
        {0xD4, {}, ReservedAreaOfSix},
        {0x8E, {}, ReservedAreaOfSix},
        {0xCE, {}, ReservedAreaOfSix},
        {0xD0, {}, ControllerPages},
        {0x107, {{"ECC store from", 8}}, ControllerPages},
    };
}
