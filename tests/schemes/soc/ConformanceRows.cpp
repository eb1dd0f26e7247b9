// Minimal valid settings of the SoC and controller schemes for the
// conformance sweep: a reserved pool of eight blocks at the device's top.
#include "ConformanceRows.h"

CONFORMANCE_ROWS(soc)
{
    const std::pair<std::string, unsigned long> pool{"MON: Number of Reserved blocks", 8};
    return {
        {0x6C, {pool, {"Spare area", 1}}},
        {0xF8, {pool, {"Spare area", 1}}},
        {0xC9, {pool, {"Spare area", 1}}},
        {0xE6, {pool, {"Spare area", 1}}},
        {0xE9, {pool, {"Spare area", 1}}},
        {0xE1, {{"RBA area: Number of blocks", 8}}},
        // The file-system area needs a device large enough for its own
        // reserved area (2.4 % of its view, at least three blocks).
        {0xEC,
         {{"MON: Number of Reserved blocks", 8}, {"MONFX41_MIX: Monahans blocks", 2}, {"Spare area", 1}},
         [](schemetest::SchemeCase& c) { c.geo.dev_blocks = 160; }},
    };
}
