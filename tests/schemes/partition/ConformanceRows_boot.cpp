// Minimal valid settings of the partition schemes with boot areas and pages
// of their own, for the conformance sweep.
#include "ConformanceRows.h"

namespace {

using schemetest::SchemeCase;

// A code partition of a quarter of the image, a one-block gap, and padding
// for every bad block the device may have: the file system then fits
// below the device end on every sweep geometry.
void FitEfs(SchemeCase& c)
{
    const std::uint32_t code = c.imageBlocks / 4;
    c.settings.push_back({"EFS: Boot/Code Partition Size", code});
    c.settings.push_back({"EFS: Image Start block", code + 1});
    c.settings.push_back({"EFS: Device Start block", code + c.geo.blk_bad_max + 1});
}

}  // namespace

CONFORMANCE_ROWS(partition_boot)
{
    return {
        {0x9, {}, FitEfs},
        {0x38, {}, FitEfs},
        {0x2B, {}, FitEfs},
        // Boot code and tokens each with two data blocks and a reserve of
        // the bad-block maximum; the OS image from the block after.
        {0x5D, {}, [](SchemeCase& c) {
             const std::uint32_t m = c.geo.blk_bad_max;
             c.settings.push_back({"JVP: BootCode Parition MaxBB", m});
             c.settings.push_back({"JVP: Tokens Parition MaxBB", m});
             c.settings.push_back({"JVP: Tokens Parition Physical Block starts", m + 2});
             c.settings.push_back({"JVP: OS Image Parition Physical Block starts", 2 * m + 4});
         }},
    };
}
