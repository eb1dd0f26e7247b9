// Minimal valid settings of the partition schemes with boot areas and pages
// of their own, for the conformance sweep.
#include <string>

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

// Partition 1 from block 1 over the image with a reserve of the bad-block
// maximum; 2 to 16 unused (with their Attribute, which 0xED requires).
void FitQmp(SchemeCase& c)
{
    for (std::uint32_t n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool used = n == 1;
        c.settings.push_back({p + " Start", used ? 1 : 0xFFFFFFFFul});
        c.settings.push_back({p + " End", used ? c.imageBlocks - 1 : 0xFFFFFFFFul});
        c.settings.push_back({p + " Length", used ? c.imageBlocks - 1 - c.geo.blk_bad_max : 0});
        c.settings.push_back({p + " Attribute", 0});
    }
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
        // A skip partition over the first half and a one-to-one map
        // partition of one data block after it, the image reaching it.
        {0x9C, {}, [](SchemeCase& c) {
             const std::uint32_t half = c.geo.dev_blocks / 2;
             const std::pair<const char*, unsigned long> fields[] = {
                 {"QMP Partition 1 Start", 0},        {"QMP Partition 1 End", half - 1},
                 {"QMP Partition 1 Length", half / 2}, {"QMP Partition 2 Start", half},
                 {"QMP Partition 2 End", half + 3},    {"QMP Partition 2 Length", 1},
                 {"QMP Partition 2 Attribute", 0xFFFF0003}};
             for (const auto& [name, value] : fields) c.settings.push_back({name, value});
             c.imageBlocks = half + 1;
         }},
        // The file system as long as the image past the boot area.
        {0xCB, {}, [](SchemeCase& c) {
             c.settings.push_back({"Corvith FileSystem Partition Length", c.imageBlocks - 4});
         }},
        // Table partition from block 2 holding the image, four free
        // blocks; pages of 4096 main bytes or more only.
        {0xB7, {}, [](SchemeCase& c) {
             c.settings.push_back({"SPWT:Table Partition Start Block", 2});
             c.settings.push_back({"SPWT:Table Partition Block Number", c.imageBlocks - 2});
             c.settings.push_back({"SPWT:Data Partition Start Block", 2});
             c.settings.push_back({"SPWT:Free Block Numer", 4});
         }},
        // QMP tables: one partition over the image, the rest unused; the
        // list and status pages of four sockets in the work space.
        {0xED, {}, FitQmp, [](schemetest::SchemeHarness& h) {
             h.Host().SetWorkSpaceSize(8u * h.Case().geo.PageBytes());
         }},
        {0x105, {}, FitQmp},
    };
}
