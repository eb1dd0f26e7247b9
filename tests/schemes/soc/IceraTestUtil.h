// Helpers of the Icera layout tests on the harness: the case builder, the
// unit a scheme's errors name, job-log counts, the detection setting and
// the finished pages a lane's device must hold.
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "IceraReference.h"
#include "SkipTestUtil.h"

namespace iceratest {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using Settings = std::vector<std::pair<std::string, unsigned long>>;

inline const char* UnitOf(unsigned long id) { return id == kIcera ? "bbm\\BBMgr_ICERA" : "bbm\\BBMgr_ICERA_4bitECC"; }

inline const char* LabelOf(unsigned long id) { return id == kIcera ? "icera" : "icera_4bit"; }

inline SchemeCase Case(std::string name, unsigned long id, Geometry g, std::uint32_t image, BadLists bad = {},
                       Settings settings = {})
{
    SchemeCase c = skiptest::MakeCase(std::move(name), id, g, image, std::move(bad));
    c.settings = std::move(settings);
    return c;
}

inline std::size_t LogCount(SchemeHarness& h, const std::string& line)
{
    const auto& log = h.Host().JobLog();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}

inline Settings Detection(unsigned long v, Settings more = {})
{
    more.push_back({"bad block detection", v});
    return more;
}

// The page as the lane's device must hold it: the little-endian image
// coded, then in device order.
inline Bytes Finished(Bytes le, const Geometry& g, unsigned long id)
{
    CodeChunks(le, g.page_words * g.WordBytes(), id == kIcera4);
    return DeviceOrder(std::move(le), g.word_bits == 16);
}

// A bitmap page listing `bad`, in the device's order.
inline Bytes BitmapPage(const Geometry& g, unsigned long id, const std::vector<std::uint32_t>& bad)
{
    const std::uint32_t main = g.page_words * g.WordBytes();
    Bytes le(g.PageBytes(), 0xFF);
    std::fill(le.begin(), le.begin() + main, 0x00);
    for (std::uint32_t b : bad) le[b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
    return Finished(std::move(le), g, id);
}

}  // namespace iceratest
