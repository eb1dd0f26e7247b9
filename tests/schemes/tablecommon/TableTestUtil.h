// Helpers for the tests of schemes that write their own pages: byte
// readers and writers, the bytes a lane's device holds or a scheme hands
// out, and the invariant check over random bad-block lists.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "SchemeHarness.h"
#include "SimHost.h"
#include "SkipTestUtil.h"

namespace tabletest {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline void SetLe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void SetLe16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The bytes programmed to a page of a lane's device; empty when none.
inline Bytes Programmed(const schemetest::SchemeHarness& h, int lane, std::uint32_t phys, std::uint32_t page)
{
    const auto& blocks = h.Device(lane).blocks;
    auto b = blocks.find(phys);
    if (b == blocks.end()) return {};
    auto p = b->second.pages.find(page);
    return p == b->second.pages.end() ? Bytes{} : p->second;
}

// The page data a scheme hands out for a lane (mode 0: the shared page).
inline Bytes PageFor(schemetest::SchemeHarness& h, int lane, unsigned long block, unsigned long page)
{
    const std::uint32_t n = h.Case().geo.PageBytes();
    ImagePageInfo window = h.Host().MakeWindow(0, h.Case().imageBlocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    unsigned char* data[4] = {};
    h.Scheme()->PageDataGet(block, page, mode, data, window);
    const unsigned char* p = mode == BadBlockMgr::DATA_MODE_SHARED ? data[0] : data[lane];
    return p ? Bytes(p, p + n) : Bytes{};
}

// The first index where a and b differ, or -1 (for readable failures).
inline long FirstDiff(const Bytes& a, const Bytes& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Runs the whole job over random bad-block lists (fixed seeds) and checks
// the harness invariants; `prepare` adjusts the case or the host, `check`
// looks at the result before the final checks.
inline void RandomInvariants(const std::string& name, schemetest::SchemeCase base, unsigned seeds,
                             const std::function<void(schemetest::SchemeHarness&)>& prepare = {},
                             const std::function<void(schemetest::SchemeHarness&)>& check = {},
                             std::uint32_t lowestBad = 0)
{
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        schemetest::SchemeCase c = base;
        c.name = name + " seed " + std::to_string(seed);
        std::uniform_int_distribution<std::uint32_t> count(0, c.geo.blk_bad_max + 1);
        std::uniform_int_distribution<unsigned> lanes(1, 15);
        c.lanes = lanes(rng);
        for (auto& bad : c.bad) bad = skiptest::RandomBlocks(rng, lowestBad, c.geo.dev_blocks, count(rng));
        schemetest::SchemeHarness h(c);
        if (prepare) prepare(h);
        h.Run();
        if (check) check(h);
        schemetest::ExpectClean(h);
    }
}

}  // namespace tabletest
