// Minimal valid settings of the skip family's schemes (bbm/skip/ and the
// skip bases at bbm/), for the conformance sweep.
#include <algorithm>
#include <string>

#include "ConformanceRows.h"

namespace {

using schemetest::SchemeCase;
using schemetest::SchemeHarness;

void KeepBlockGood(SchemeCase& c, std::uint32_t block)
{
    for (auto& lane : c.bad) lane.erase(std::remove(lane.begin(), lane.end(), block), lane.end());
}

}  // namespace

CONFORMANCE_ROWS(skip)
{
    return {
        // One to one by design: it steps over nothing, so its devices have
        // no bad blocks.
        {0x0, {}, [](SchemeCase& c) { c.bad = {}; }},
        {0x1, {}},
        {0x35, {}},
        {0x48, {}},
        {0x27, {}},
        {0x3C, {{"Bad Block Marker Offset", 0}}},
        // Zones of 1024 blocks: one zone.
        {0x15, {}, [](SchemeCase& c) { c.geo.dev_blocks = 1024; }},
        {0x36, {}, [](SchemeCase& c) { c.geo.dev_blocks = 1024; }},
        {0x6, {}},
        {0x58, {}},
        {0x5E, {{"Required good block area: Start block", 2}, {"Required good block area: Number of blocks", 3}}},
        {0x62, {}},
        {0x6B, {{"Blocks of Private Area", 4}}},
        {0x17, {}},
        {0x8A, {}},
        {0xB0, {}},
        {0xBA, {}},
        {0x8C, {}},
        {0x96, {}},
        {0x8B, {}},
        {0xA6, {}},
        {0x92, {}},
        {0xB5, {}},
        {0xC0, {}},
        {0xD1, {}},
        // It offers every block of the device, the image covering it, and
        // keeps its tables in the host's work space (four pages a socket).
        {0xE3, {}, [](SchemeCase& c) { c.imageBlocks = c.geo.dev_blocks; },
         [](SchemeHarness& h) { h.Host().SetWorkSpaceSize(16u * h.Case().geo.PageBytes()); }},
        // It offers one block past the skip layout: that block needs image
        // data (an image one block larger than the room) and a good block
        // on every lane, in the job or not (fewer bad blocks than the
        // maximum), or the job stops with error 40.
        {0xF2, {}, [](SchemeCase& c) {
             c.imageBlocks = c.geo.dev_blocks - c.geo.blk_bad_max + 1;
             for (auto& lane : c.bad)
                 if (lane.size() >= c.geo.blk_bad_max) lane.resize(c.geo.blk_bad_max - 1);
         }},
        {0xF7, {}},
        {0xFB, {}},
        // Logical block 0 lies on block 0 whether it is bad or not.
        {0xFE, {}, [](SchemeCase& c) { KeepBlockGood(c, 0); }},
        // Its header describes nine contiguous partitions: nine equal ones
        // over the skip room, the image filling them.
        {0x10B, {}, [](SchemeCase& c) {
             const std::uint32_t size = (c.geo.dev_blocks - c.geo.blk_bad_max) / 9;
             for (std::uint32_t j = 0; j < 9; ++j) {
                 const std::string p = "QMP Partition " + std::to_string(j + 1);
                 c.settings.push_back({p + " Start", j * size});
                 c.settings.push_back({p + " End", j * size + size - 1});
                 c.settings.push_back({p + " Length", size});
             }
             c.imageBlocks = 9 * size;
         }},
        {0x116, {}},
    };
}
