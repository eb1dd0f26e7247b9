// Minimal valid IM file of the V310 layout for the conformance sweep: one
// boot area on block 1, one code image on blocks 2 and 3, the control
// information naming every block in order. The scheme takes no layout
// settings; the image written into the host carries the layout. The
// scheme sees the whole device as its image, as the engine gives it.
#include "ConformanceRows.h"
#include "RjdV310TestUtil.h"

CONFORMANCE_ROWS(rjdv310)
{
    return {
        {v310test::kV310, {}, [](schemetest::SchemeCase& c) { c.imageBlocks = c.geo.dev_blocks; },
         [](schemetest::SchemeHarness& h) {
             v310test::ImFile f;
             f.boot = {{1, 1}};
             f.images = {{2, 2}};
             f.phyBlkIdx = v310test::Identity(h.Case().geo.dev_blocks);
             v310test::WriteImage(h, f);
         }},
    };
}
