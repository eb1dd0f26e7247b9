// Minimal valid settings of the remapping, file-system and device-format
// schemes for the conformance sweep.
#include "ConformanceRows.h"

namespace {

using schemetest::SchemeCase;

// The VOR boot-area table knows devices of at least 1024 small pages', 512
// 2 KB pages' or 256 4 KB pages' blocks.
void VorDevice(SchemeCase& c)
{
    const std::uint32_t mainBytes = c.geo.page_words * c.geo.WordBytes();
    c.geo.dev_blocks = mainBytes <= 512 ? 1024 : mainBytes <= 2048 ? 512 : 256;
}

}  // namespace

CONFORMANCE_ROWS(remap)
{
    return {
        {0xB, {}},
        {0x7F, {}, VorDevice},
        {0xA9, {}, VorDevice},
    };
}
