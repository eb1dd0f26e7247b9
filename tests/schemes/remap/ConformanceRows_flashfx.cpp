// Minimal valid settings of the FlashFX remapping schemes (bbm/remap/),
// for the conformance sweep.
#include "ConformanceRows.h"

namespace {

using schemetest::SchemeCase;

// The reserved area is 24 blocks in 1024 and needs at least 3 blocks (the
// BMP pair and one replacement): devices of 256 blocks give 6.
void ReservedAreaOfSix(SchemeCase& c) { c.geo.dev_blocks = 256; }

}  // namespace

CONFORMANCE_ROWS(flashfx)
{
    return {
        {0x4C, {}, ReservedAreaOfSix},
        {0xD2, {}, ReservedAreaOfSix},
        {0xD4, {}, ReservedAreaOfSix},
    };
}
