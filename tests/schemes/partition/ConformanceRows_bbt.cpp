// Minimal valid settings of the partition schemes that keep a bad-block
// table on the device, for the conformance sweep.
#include <algorithm>
#include <string>
#include <vector>

#include "ConformanceRows.h"

namespace {

// The 48 "QMP Partition n" settings with partition 1 at start..end holding
// `length` data blocks, the others unused.
void OneQmpPartition(schemetest::SchemeCase& c, std::uint32_t start, std::uint32_t end, std::uint32_t length)
{
    c.settings.clear();
    for (int n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        c.settings.push_back({p + "Start", n == 1 ? start : 0xFFFFFFFFul});
        c.settings.push_back({p + "End", n == 1 ? end : 0xFFFFFFFFul});
        c.settings.push_back({p + "Length", n == 1 ? length : 0});
    }
}

// The i.MX table's template, the tag at the first byte of page 0 of the
// image's last block, which the image must carry.
void PutImxTemplate(schemetest::SchemeHarness& h)
{
    const schemetest::Geometry& g = h.Case().geo;
    std::vector<std::uint8_t> image = h.Host().Image();
    const std::size_t at = (static_cast<std::size_t>(g.dev_blocks) - 1) * g.pages_per_blk * g.PageBytes();
    const std::uint8_t tag[] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
    if (at + sizeof tag > image.size()) return;
    std::copy(std::begin(tag), std::end(tag), image.begin() + static_cast<std::ptrdiff_t>(at));
    h.Host().SetImage(std::move(image), g.PageBytes(), g.pages_per_blk);
}

// One partition over the whole device, its reserve the bad-block maximum;
// the image holds every block, the table's template in the last.
void ImxLayout(schemetest::SchemeCase& c)
{
    const std::uint32_t n = c.geo.dev_blocks;
    c.imageBlocks = n;
    OneQmpPartition(c, 0, n - 1, n - c.geo.blk_bad_max);
}

}  // namespace

CONFORMANCE_ROWS(partition_bbt)
{
    return {
        // One partition over the image (read back whole, reserve included),
        // with a reserve of the bad-block maximum; the table area (the last
        // four blocks) lies above it.
        {0xB8, {},
         [](schemetest::SchemeCase& c) {
             const std::uint32_t reserve = c.geo.blk_bad_max < c.imageBlocks ? c.geo.blk_bad_max : c.imageBlocks - 1;
             OneQmpPartition(c, 0, c.imageBlocks - 1, c.imageBlocks - reserve);
         }},
        {0xAD, {}, ImxLayout, PutImxTemplate},
        // Partition 0 (in place) over the image, partition 1 (pairs) and a
        // skipped partition 2 with a reserve of the bad-block maximum above
        // it where the device has room.
        {0xF3, {},
         [](schemetest::SchemeCase& c) {
             const std::uint32_t img = c.imageBlocks;
             c.settings = {{"ALG_MBBS: Partition 0 Start", 0},
                           {"ALG_MBBS: Partition 0 Length", img / 2},
                           {"ALG_MBBS: Partition 0 Size", img / 2},
                           {"ALG_MBBS: Partition 1 Start", img / 2},
                           {"ALG_MBBS: Partition 1 Length", img / 4},
                           {"ALG_MBBS: Partition 1 Size", img / 4}};
             const std::uint32_t start = img / 2 + img / 4;
             const std::uint32_t size = img - start;
             if (size > c.geo.blk_bad_max)
                 for (const auto& [field, v] : std::initializer_list<std::pair<const char*, std::uint32_t>>{
                          {"Start", start}, {"Length", size - c.geo.blk_bad_max}, {"Size", size}})
                     c.settings.push_back({std::string("ALG_MBBS: Partition 2 ") + field, v});
         }},
        {0x10E, {}, ImxLayout, PutImxTemplate},
        // One partition over the image with a reserve of the bad-block
        // maximum (its Attributes required), and the tables' work space.
        {0xF4, {},
         [](schemetest::SchemeCase& c) {
             const std::uint32_t reserve = c.geo.blk_bad_max < c.imageBlocks ? c.geo.blk_bad_max : c.imageBlocks - 1;
             OneQmpPartition(c, 0, c.imageBlocks - 1, c.imageBlocks - reserve);
             for (int n = 1; n <= 16; ++n) c.settings.push_back({"QMP Partition " + std::to_string(n) + " Attribute", 0});
         },
         [](schemetest::SchemeHarness& h) { h.Host().SetWorkSpaceSize(16 * h.Case().geo.PageBytes()); }},
        // One group of three blocks, then a skipped partition over the rest
        // of the image with a reserve of the bad-block maximum; the table
        // area (the last four blocks) lies above.
        {0xF9, {},
         [](schemetest::SchemeCase& c) {
             const std::uint32_t size = c.imageBlocks - 3;
             const std::uint32_t length = size > c.geo.blk_bad_max ? size - c.geo.blk_bad_max : 1;
             c.settings = {{"ALG_MBBS: Partition 0 Start", 0}, {"ALG_MBBS: Partition 0 Length", 3},
                           {"ALG_MBBS: Partition 0 Size", 3},  {"ALG_MBBS: Partition 1 Start", 3},
                           {"ALG_MBBS: Partition 1 Length", length}, {"ALG_MBBS: Partition 1 Size", size}};
         }},
    };
}
