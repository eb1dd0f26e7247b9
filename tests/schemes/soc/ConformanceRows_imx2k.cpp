// Minimal valid settings of "Skip_iMX51_2Kpage" for the conformance sweep:
// one partition over the whole device (in main-area bytes), its data up
// to the last block that can never land on the two table blocks. Devices
// of other pages than 2048 + 64 bytes are refused at Initialize.
#include "ConformanceRows.h"
#include "Imx2kTestUtil.h"

CONFORMANCE_ROWS(imx2k)
{
    return {
        {imx2ktest::kId, {}, [](schemetest::SchemeCase& c) {
             const schemetest::Geometry& g = c.geo;
             const unsigned long blockBytes = static_cast<unsigned long>(g.pages_per_blk) * g.page_words * g.WordBytes();
             c.imageBlocks = g.dev_blocks;
             c.settings = imx2ktest::PartSettings(
                 {imx2ktest::InBytes(0, g.dev_blocks - 1, g.dev_blocks - g.blk_bad_max - 2, blockBytes)});
         }},
    };
}
