// Minimal valid settings of the partition variants for the conformance
// sweep: as the core's, one partition over the device, the image covering
// it (these schemes number their logical blocks like the image's).
#include <string>

#include "ConformanceRows.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

std::uint32_t Room(SchemeCase& c)
{
    c.imageBlocks = c.geo.dev_blocks;
    return c.geo.dev_blocks - c.geo.blk_bad_max;
}

// "<prefix> n Start/End/Length" numbered from 1, partition 1 over the device.
void OneNamedPartition(SchemeCase& c, const char* prefix)
{
    const std::uint32_t room = Room(c);
    c.settings.clear();
    for (std::size_t n = 0; n < 16; ++n) {
        const bool used = n == 0;
        c.settings.push_back({Name(prefix, n, "Start"), used ? 0 : kUnused});
        c.settings.push_back({Name(prefix, n, "End"), used ? c.geo.dev_blocks - 1 : kUnused});
        c.settings.push_back({Name(prefix, n, "Length"), used ? room : 0});
    }
}

void OneQmpPartition(SchemeCase& c) { OneNamedPartition(c, "QMP Partition"); }

// v2.1: a counted table numbered from 0, no data offset.
void OneV21Partition(SchemeCase& c)
{
    const std::uint32_t room = Room(c);
    c.settings = {{"QMP Max Partitions", 1},
                  {"QMP Data Offset", 0},
                  {"QMP Partition 0 Start", 0},
                  {"QMP Partition 0 End", c.geo.dev_blocks - 1},
                  {"QMP Partition 0 Length", room}};
}

// The XOR window needs at least 128 MiB of main area: this part's geometry
// grows to that size (512 blocks), one small partition keeping the job
// short (the rest is switched out); the smaller geometries are refused.
void XorWindowPartition(SchemeCase& c)
{
    const std::uint64_t blockMain = std::uint64_t{c.geo.pages_per_blk} * c.geo.page_words * c.geo.WordBytes();
    if (blockMain >= 256 * 1024) c.geo.dev_blocks = static_cast<std::uint32_t>((128ull << 20) / blockMain);
    c.imageBlocks = c.geo.dev_blocks;
    c.settings = QmpSettings({{0, 15, 16 - c.geo.blk_bad_max}});
}

}  // namespace

CONFORMANCE_ROWS(partition_variants)
{
    return {
        {0x73, {}, OneV21Partition},
        {0x10A, {}, OneV21Partition},
        {0xB6, {}, OneV21Partition},
        {0xDB, {}, OneQmpPartition},
        {0xE7, {}, OneQmpPartition},
        {0x69, {}, OneQmpPartition},
        {0x99, {}, OneQmpPartition},
        {0xBE, {}, OneQmpPartition},
        {0xDD, {}, OneQmpPartition},
        {0x103, {}, OneQmpPartition},
        {0x101, {}, OneQmpPartition},
        {0xD9, {}, OneQmpPartition},
        {0x88, {}, [](SchemeCase& c) { OneNamedPartition(c, "IMP Partition"); }},
        {0x56, {}, XorWindowPartition},
    };
}
