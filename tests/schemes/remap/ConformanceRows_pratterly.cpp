// Minimal valid settings of the Pratterly2 device layouts, for the
// conformance sweep.
#include "ConformanceRows.h"
#include "Pratterly2TestUtil.h"

CONFORMANCE_ROWS(pratterly)
{
    // The fixed layout needs 2038 blocks (0x33) or 450 + 398 per language
    // region (0x41) and the image of the whole device; one page a block
    // keeps the case short. The host gives the work area for the table
    // copies, and the image's collapsed blocks are erased as a real image's
    // gap is.
    auto fit = [](std::uint32_t blocks) {
        return [blocks](schemetest::SchemeCase& c) {
            c.geo.dev_blocks = blocks;
            c.geo.pages_per_blk = 1;
            c.imageBlocks = blocks;
        };
    };
    return {
        {0x33, {}, fit(2048), [](schemetest::SchemeHarness& h) { pratterlytest::Prepare(h, 3); }},
        {0x41, {{pratterlytest::kLanguageCnt, 4}}, fit(2048), [](schemetest::SchemeHarness& h) { pratterlytest::Prepare(h, 4); }},
    };
}
