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
    };
}
