// Minimal valid settings of the reserved-area (Samsung) schemes for the
// conformance sweep: a reserved area of a quarter of the device at its top,
// the unlocked area from half-way below it.
#include "ConformanceRows.h"
#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

Areas QuarterReserve(const SchemeCase& c)
{
    const unsigned long r = c.geo.dev_blocks / 4;
    const unsigned long rbaStart = c.geo.dev_blocks - r;
    return {rbaStart / 2, rbaStart, r, 0};
}

void Add(SchemeCase& c, const Settings& s) { c.settings.insert(c.settings.end(), s.begin(), s.end()); }

// The GBBM v2.2 schemes keep 28 page images in the host's work space and
// need both information texts.
void WorkSpaceAndTexts(SchemeHarness& h)
{
    h.Host().SetWorkSpaceSize(28 * h.Case().geo.PageBytes());
    h.Host().SetStringSetting("EZUNInf1", "conformance");
    h.Host().SetStringSetting("EZUNInf2", "conformance");
}

// PocketMory's seven regions on 64 blocks: system 1, TOC 2-5, pairs 6-9,
// data 10-19, context 20-23, reserved 24-31, data from 32.
void PocketMoryRegions(SchemeCase& c)
{
    static const unsigned long r[7][4] = {{1, 1, 1, 0},  {2, 5, 2, 0},   {6, 9, 4, 0},          {10, 19, 8, 0},
                                          {20, 23, 4, 0}, {24, 31, 8, 0}, {32, 0xFFFFFFFF, 24, 0}};
    static const char* const field[4] = {"Start", "End", "Length", "Option"};
    c.geo.dev_blocks = 64;
    c.imageBlocks = 40;
    for (unsigned n = 0; n < 7; ++n)
        for (unsigned k = 0; k < 4; ++k)
            c.settings.push_back({"PocketMory " + std::to_string(n + 1) + " " + field[k], r[n][k]});
}

// Images leave the system block, the TOC's spare blocks, the context
// region and the reserved area erased; a bad block there keeps its place.
void PocketMoryImage(SchemeHarness& h)
{
    const schemetest::Geometry& g = h.Case().geo;
    std::vector<std::uint8_t> img = h.Host().Image();
    const std::size_t block = static_cast<std::size_t>(g.BlockBytes());
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{1, 2}, {3, 6}, {20, 32}})
        std::fill(img.begin() + static_cast<std::ptrdiff_t>(from * block),
                  img.begin() + static_cast<std::ptrdiff_t>(to * block), 0xFF);
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
}

}  // namespace

CONFORMANCE_ROWS(samsung)
{
    return {
        {0x21, {}, [](SchemeCase& c) { Add(c, Gbbm2Settings(QuarterReserve(c))); }},
        {0x1C, {{"LPCB location in image file", 0}}, [](SchemeCase& c) { Add(c, Gbbm2Settings(QuarterReserve(c))); }},
        {0x5F, {{"NumOfPartEntry", 0}, {"EZUNID", 0}, {"EZUNSize", 0}},
         [](SchemeCase& c) { Add(c, AreaSettings(QuarterReserve(c))); }, WorkSpaceAndTexts},
        {0x70, {{"NumOfPartEntry", 0}, {"EZUNID", 0}, {"EZUNSize", 0}},
         [](SchemeCase& c) { Add(c, AreaSettings(QuarterReserve(c))); }, WorkSpaceAndTexts},
        {0x4D, {{"Partition Table Format start size", 0}},
         [](SchemeCase& c) { Add(c, AreaSettings(QuarterReserve(c))); }},
        // Its image is exactly the device up to the reserved area's end, with
        // a boot area of four blocks below the unlocked area.
        {0xAC, {{"BootCode SizeBlock", 4}, {"Partition Table Format start size", 0}}, [](SchemeCase& c) {
             const Areas a = QuarterReserve(c);
             c.imageBlocks = c.geo.dev_blocks;
             Add(c, {{"Unlocked area: Start block", a.unlocked},
                     {"RBA area: Start block", a.rbaStart},
                     {"RBA area: Number of blocks", a.rbaCount}});
         }},
        {0x106, {{"Partition Table Format start size", 0}}, [](SchemeCase& c) {
             c.imageBlocks = c.geo.dev_blocks;
             Add(c, AreaSettings(QuarterReserve(c)));
         }},
        {0x10, {}, [](SchemeCase& c) { c.imageBlocks = c.geo.dev_blocks; }},
        {0x6F, {}, PocketMoryRegions, PocketMoryImage},
    };
}
