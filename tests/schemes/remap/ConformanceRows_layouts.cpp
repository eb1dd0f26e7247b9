// Minimal valid settings of the remapping schemes with their own header,
// map and block-map pages, for the conformance sweep.
#include "ConformanceRows.h"
#include "VeldoTestUtil.h"

CONFORMANCE_ROWS(layouts)
{
    return {
        // The image names its partitions: one UBI partition of two image
        // blocks whose extent, from block 1, spans the rest of the image as
        // blank blocks.
        {0xFA,
         {},
         nullptr,
         [](schemetest::SchemeHarness& h) {
             const std::uint32_t extent = h.Case().imageBlocks - 1;
             remaptest::SetVeldoHeader(h, {{0, 2, 1, extent, true}}, 1);
         }},
        // A fixed layout of 2048 blocks of 2048-byte pages whose image is
        // the whole user area (other pages are refused); two pages a block
        // keep the case short.
        {0x113, {}, [](schemetest::SchemeCase& c) {
             if (c.geo.page_words * c.geo.WordBytes() != 2048) return;
             c.geo.dev_blocks = 2048;
             c.geo.pages_per_blk = 2;
             c.imageBlocks = 1984;
         }},
        // The reserve is 20 blocks per 1024 and the image covers the whole
        // device (the map blocks' later pages are the image's); two pages a
        // block keep the case short.
        {0xDA, {}, [](schemetest::SchemeCase& c) {
             c.geo.dev_blocks = 1024;
             c.geo.pages_per_blk = 2;
             c.geo.blk_bad_max = 20;
             c.imageBlocks = 1024;
         }},
    };
}
