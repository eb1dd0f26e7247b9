// Minimal valid settings of the ZelFS layouts for the conformance sweep.
#include <algorithm>

#include "ConformanceRows.h"

namespace {

// The layouts keep their map blocks in the device's reserved area: the
// image spans the whole device, as the file system's devices are made.
void WholeDevice(schemetest::SchemeCase& c) { c.imageBlocks = c.geo.dev_blocks; }

}  // namespace

CONFORMANCE_ROWS(zelfs)
{
    return {
        {0xD6, {}, WholeDevice},
        {0xA3, {{"ZelFS Version", 0}, {"BootCode SizeBlock", 5}}, WholeDevice},
    };
}
