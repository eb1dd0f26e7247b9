// Minimal valid settings of the MTK family's schemes for the conformance
// sweep. These schemes see the whole device as their image, as the engine
// gives it them.
#include "ConformanceRows.h"
#include "MtkTestUtil.h"

namespace {

using namespace mtktest;

void WholeDeviceImage(SchemeCase& c) { c.imageBlocks = c.geo.dev_blocks; }

// One code partition from block 0: the whole device is one skip run and no
// placement table is needed.
std::vector<std::pair<std::string, unsigned long>> OneCodePartition(bool fdm)
{
    Layout l;
    l.parts = {{0, 1, 1, 0}};
    return Settings(l, fdm);
}

}  // namespace

CONFORMANCE_ROWS(mtk)
{
    return {
        {kMtk, OneCodePartition(false), WholeDeviceImage},
        {kFdm, OneCodePartition(true), WholeDeviceImage},
        // Replacement area of the maximum's size under the two table blocks,
        // a mask bit for every user block.
        {0x94, {}, [](SchemeCase& c) {
             WholeDeviceImage(c);
             const unsigned long s = c.geo.blk_bad_max;
             const unsigned long users = c.imageBlocks - s - 2;
             c.settings = {{"Bad Block Table Size", s}, {"Bit Mask Table Size", (users + 7) / 8}};
         }},
        // One partition from block 0 holding the image (sizes in bytes).
        {0xD5, {}, [](SchemeCase& c) {
             const unsigned long blockMain =
                 static_cast<unsigned long>(c.geo.pages_per_blk) * c.geo.page_words * c.geo.WordBytes();
             c.settings = {{"Partition 0 Physical Start", 0}, {"Partition 0 Data Size", c.imageBlocks * blockMain}};
         }},
        // Its table block is every lane's last block, bad or not.
        {0xEE, {}, [](SchemeCase& c) {
             WholeDeviceImage(c);
             for (int lane = 0; lane < 4; ++lane) c.badMayHoldData[lane] = {c.geo.dev_blocks - 1};
         }},
    };
}
