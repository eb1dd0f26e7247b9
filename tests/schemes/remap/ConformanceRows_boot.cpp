// Minimal valid settings of the schemes that patch a boot table, write
// table blocks or a system block, for the conformance sweep.
#include "ConformanceRows.h"

namespace {

// The table blocks sit at logical I - M - 5 .. I - M - 1 below the image's
// end: an image of the whole device leaves room for user blocks under them.
void WholeDeviceImage(schemetest::SchemeCase& c) { c.imageBlocks = c.geo.dev_blocks; }

}  // namespace

CONFORMANCE_ROWS(boottable)
{
    return {
        // Reads no setting of its own; refuses pages under 2112 bytes and 16-bit buses.
        {0x54, {}},
        {0xAE, {}, WholeDeviceImage},
        // A reserve for the sweep's bad blocks; its table holds at most 64.
        {0xDE, {{"Qor: Manufactory ID", 0x98}, {"Qor: Device ID", 0xDC}, {"Qor: Number of Reserved blocks", 8}}},
    };
}
