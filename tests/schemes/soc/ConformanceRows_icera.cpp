// Minimal valid settings of the Icera boot layouts for the conformance
// sweep: the default areas, an image over the whole device so that the
// file-system partition is walked too, and the bitmaps read back in the
// table style (the mark scan where a device holds none).
#include "ConformanceRows.h"

namespace {

void WholeDevice(schemetest::SchemeCase& c) { c.imageBlocks = c.geo.dev_blocks; }

}  // namespace

CONFORMANCE_ROWS(icera)
{
    return {
        {0x98, {{"bad block detection", 2}}, WholeDevice},
        {0xF0, {{"bad block detection", 2}}, WholeDevice},
    };
}
