// Independent statements of the remap family's rules for its tests: the
// File System style replacements and map page, and the VOR boot-area map,
// each worked out from a bad-block list alone.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SchemeHarness.h"

namespace remaptest {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned long kFs = 0xB;
constexpr unsigned long kVor = 0x7F;
constexpr unsigned long kVorConfig = 0xA9;

// File System style: the j-th block of the (ascending) list gets start + j
// + c, c rising whenever the candidate meets a listed block while the list
// is scanned in order.
inline std::vector<std::pair<std::uint32_t, std::uint32_t>> FsEntries(std::vector<std::uint32_t> bad,
                                                                      std::uint32_t rbaStart)
{
    std::sort(bad.begin(), bad.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    std::uint32_t c = 0;
    for (std::uint32_t j = 0; j < bad.size(); ++j) {
        for (std::uint32_t b : bad)
            if (rbaStart + j + c == b) ++c;
        out.emplace_back(bad[j], rbaStart + j + c);
    }
    return out;
}

// The map page of a lane: the image page's bytes 0-7, then the entries
// (bad, replacement; 16 bits each, low byte first unless highFirst), then
// 0xFF to the end of the page.
inline Bytes FsMapPage(const Bytes& imagePage, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                       bool highFirst)
{
    Bytes out(imagePage.size(), 0xFF);
    std::copy(imagePage.begin(), imagePage.begin() + 8, out.begin());
    std::size_t at = 8;
    auto put = [&](std::uint32_t v) {
        const std::uint8_t lo = static_cast<std::uint8_t>(v);
        const std::uint8_t hi = static_cast<std::uint8_t>(v >> 8);
        out[at++] = highFirst ? hi : lo;
        out[at++] = highFirst ? lo : hi;
    };
    for (auto [bad, repl] : entries) {
        put(bad);
        put(repl);
    }
    return out;
}

// VOR: logical block j of the user area (below A - V) on its own block, or
// on the (k+1)-th good block counted down from A - 1 when it is the k-th
// bad user block. Only the bad user blocks appear in the result; empty
// when the reserve runs out.
inline std::map<std::uint32_t, std::uint32_t> VorReplacements(std::vector<std::uint32_t> bad, std::uint32_t a,
                                                              std::uint32_t v, bool* exhausted = nullptr)
{
    std::sort(bad.begin(), bad.end());
    std::map<std::uint32_t, std::uint32_t> out;
    std::int64_t next = static_cast<std::int64_t>(a) - 1;
    if (exhausted) *exhausted = false;
    for (std::uint32_t b : bad) {
        if (b >= a - v) continue;
        while (std::find(bad.begin(), bad.end(), next) != bad.end()) --next;
        if (next < static_cast<std::int64_t>(a - v)) {
            if (exhausted) *exhausted = true;
            return {};
        }
        out[b] = static_cast<std::uint32_t>(next--);
    }
    return out;
}

// `runs` whole jobs of `base` on random lanes in the job, each lane's bad
// blocks drawn by draw(rng); seeds count up from *seed. check(h) looks at
// each result before the harness's own checks.
inline void RandomJobs(const schemetest::SchemeCase& base, unsigned* seed, unsigned runs,
                       const std::function<std::vector<std::uint32_t>(std::mt19937&)>& draw,
                       const std::function<void(schemetest::SchemeHarness&)>& check)
{
    for (unsigned run = 0; run < runs; ++run) {
        std::mt19937 rng(++*seed);
        schemetest::SchemeCase c = base;
        c.name = base.name + " seed " + std::to_string(*seed);
        c.lanes = std::uniform_int_distribution<unsigned>(1, 15)(rng);
        for (auto& bad : c.bad) bad = draw(rng);
        schemetest::SchemeHarness h(c);
        h.Run();
        check(h);
        schemetest::ExpectClean(h);
    }
}

}  // namespace remaptest
