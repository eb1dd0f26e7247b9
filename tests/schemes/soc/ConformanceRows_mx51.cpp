// Minimal valid settings of the i.MX31/i.MX51 boot-table skip schemes for
// the conformance sweep. Both read their table from the image's block
// N - 4 and lay out the whole device, so the image covers it, carries the
// table's signature and one used record, and the host offers the work
// area of the five table copies. Each takes one page shape only and
// refuses the others at Initialize.
#include "ConformanceRows.h"
#include "ImxBootTestUtil.h"

namespace {

void WholeDeviceImage(schemetest::SchemeCase& c) { c.imageBlocks = c.geo.dev_blocks; }

// The records name blocks 1 and 2; on Skip_MX51 block 2's page 0 is the
// "BADT" page, whose signature the image carries.
std::function<void(schemetest::SchemeHarness&)> TableIn(const imxboot::Shape& shape)
{
    return [shape](schemetest::SchemeHarness& h) {
        imxboot::PrepareTable(h, shape, imxboot::Used({1, 2}));
        imxboot::TagPage(h, 2, "BADT");
    };
}

}  // namespace

CONFORMANCE_ROWS(mx51)
{
    return {
        {imxboot::kMx31, {}, WholeDeviceImage, TableIn(imxboot::kMx31Shape)},
        {imxboot::kMx51, {}, WholeDeviceImage, TableIn(imxboot::kMx51Shape)},
    };
}
