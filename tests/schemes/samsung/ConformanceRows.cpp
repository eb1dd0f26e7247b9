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
    };
}
