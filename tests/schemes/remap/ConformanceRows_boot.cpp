// Minimal valid settings of the schemes that patch a boot table, write
// table blocks or a system block, for the conformance sweep.
#include "ConformanceRows.h"

CONFORMANCE_ROWS(boottable)
{
    return {
        // Reads no setting of its own; refuses pages under 2112 bytes and 16-bit buses.
        {0x54, {}},
    };
}
