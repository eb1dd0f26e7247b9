// Helpers of the Pratterly2 tests: the parity code by a direct loop over
// the bits, the management page worked out from the layout tables alone,
// and the host set-up the layouts need (their work area, an image whose
// collapsed blocks are erased, address words put into table blocks).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "SchemeHarness.h"

namespace pratterlytest {

using Bytes = std::vector<std::uint8_t>;
using schemetest::Geometry;
using schemetest::SchemeHarness;

constexpr unsigned long k0x33 = 0x33;
constexpr unsigned long k0x41 = 0x41;
constexpr const char* kLanguageCnt = "Pratterly2 - language cnt";

// The code by its definition: P0 and P1 of address bits 0 .. 9 over the
// bits 8i + b, the pairs of byte-index bits no index below L reaches left 0.
inline std::array<std::uint8_t, 4> ReferenceParity(const std::uint8_t* d, std::size_t length)
{
    unsigned p0[10] = {}, p1[10] = {};
    for (std::size_t i = 0; i < length; ++i)
        for (unsigned b = 0; b < 8; ++b) {
            if (!((d[i] >> b) & 1)) continue;
            const std::size_t addr = 8 * i + b;
            for (unsigned a = 0; a < 10; ++a) ((addr >> a) & 1 ? p1 : p0)[a] ^= 1;
        }
    auto pair = [&](unsigned a) -> unsigned {
        const bool reached = a < 3 || (std::size_t{1} << (a - 3)) < length;
        return reached ? (p0[a] | (p1[a] << 1)) : 0;
    };
    return {0, static_cast<std::uint8_t>(pair(0) | pair(1) << 2 | pair(2) << 4),
            static_cast<std::uint8_t>(pair(7) | pair(8) << 2 | pair(9) << 4),
            static_cast<std::uint8_t>(pair(3) | pair(4) << 2 | pair(5) << 4 | pair(6) << 6)};
}

inline void PutBe(std::uint8_t* at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

inline std::uint32_t GetBe(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The layouts' searches over one lane's bad blocks, the plain way.
struct Lane {
    std::vector<std::uint32_t> bad;

    bool Good(std::uint32_t b) const { return std::find(bad.begin(), bad.end(), b) == bad.end(); }
    std::uint32_t FirstGood(std::uint32_t s) const
    {
        while (!Good(s)) ++s;
        return s;
    }
    std::uint32_t Run(std::uint32_t s, std::uint32_t k) const
    {
        for (;; ++s) {
            bool all = true;
            for (std::uint32_t i = 0; i < k; ++i) all = all && Good(s + i);
            if (all) return s;
        }
    }
};

// Table index -> block, as the management-page tables of both schemes say.
inline std::map<std::uint32_t, std::uint32_t> ExpectedEntries(unsigned long id, std::uint32_t n, std::uint32_t langs,
                                                              const Lane& lane)
{
    std::map<std::uint32_t, std::uint32_t> e;
    e[0] = lane.FirstGood(1);
    e[1] = 65;
    // The seven 2-block regions from s, their entries from index `at`;
    // answers where the next region's search starts.
    auto sevenPairs = [&](std::uint32_t s, std::uint32_t at) {
        for (std::uint32_t m = 0; m < 7; ++m) {
            const std::uint32_t st = lane.Run(s, 2);
            e[at + 2 * m] = st;
            e[at + 1 + 2 * m] = st + 2;
            s = st + 2;
        }
        return s;
    };
    std::uint32_t r0 = 0;
    if (id == k0x33) {
        const std::uint32_t s = sevenPairs(65, 2);
        const std::uint32_t st3 = lane.Run(s, 3);
        e[16] = st3;
        e[17] = e[18] = st3 + 3;
        e[19] = 193;
        e[20] = lane.FirstGood(193);
        e[21] = 449;
        e[22] = lane.FirstGood(449);
        e[23] = 513;
        e[24] = n - 330;
        e[25] = n;
        r0 = n - 1524;
    } else {
        const std::uint32_t one = lane.FirstGood(65);
        e[2] = one;
        const std::uint32_t s = sevenPairs(one + 1, 3);
        const std::uint32_t f1 = lane.Run(s, 4);
        e[17] = f1;
        e[18] = f1 + 4;
        const std::uint32_t f2 = lane.Run(f1 + 4, 4);
        e[19] = f2;
        e[20] = e[21] = f2 + 4;
        e[22] = 129;
        e[23] = lane.FirstGood(129);
        e[24] = 385;
        e[25] = lane.FirstGood(385);
        e[26] = 449;
        r0 = n - 398 * langs;
    }
    for (std::uint32_t k = 0; k < langs; ++k) {
        const std::uint32_t r = r0 + 398 * k;
        const std::uint32_t a = lane.Run(r, 2);
        const std::uint32_t b = lane.Run(a + 2, 2);
        const std::uint32_t c = lane.FirstGood(r + 68);
        e[100 + 6 * k] = a;
        e[101 + 6 * k] = b;
        e[102 + 6 * k] = r + 68;
        e[103 + 6 * k] = c;
        e[104 + 6 * k] = lane.FirstGood(c + 1);
        e[105 + 6 * k] = r + 398;
    }
    std::vector<std::uint32_t> sorted = lane.bad;
    std::sort(sorted.begin(), sorted.end());
    for (std::uint32_t j = 0; j < sorted.size(); ++j) e[200 + j] = sorted[j];
    return e;
}

// The whole management page of a lane: 0xFF, the signature, every entry
// as a big-endian byte address, the two codes over their halves.
inline Bytes ExpectedPage(const std::map<std::uint32_t, std::uint32_t>& entries, std::uint32_t pageBytes,
                          std::uint32_t blockBytes)
{
    Bytes page(pageBytes, 0xFF);
    std::memcpy(page.data(), "Pratterly2", 10);
    for (const auto& [i, block] : entries) {
        const std::uint32_t at = i < 100 ? 10 + 4 * i : i < 200 ? 128 + 4 * (i - 100) : 256 + 4 * (i - 200);
        PutBe(page.data() + at, block * blockBytes);
    }
    const auto c0 = ReferenceParity(page.data(), 128);
    std::copy(c0.begin(), c0.end(), page.begin() + 124);
    const auto c1 = ReferenceParity(page.data() + 128, 128);
    std::copy(c1.begin(), c1.end(), page.begin() + 252);
    return page;
}

// Main bytes of a block: the unit of the table addresses.
inline std::uint32_t MainBlockBytes(const Geometry& g)
{
    return g.pages_per_blk * g.page_words * g.WordBytes();
}

// This part's page on n blocks of `pages` pages.
inline Geometry Part(std::uint32_t n, std::uint32_t pages, std::uint32_t badMax = 40)
{
    Geometry g = Geometry::ThisPart(n, badMax);
    g.pages_per_blk = pages;
    return g;
}

// The host's work area for `slots` image blocks.
inline void GiveWorkArea(SchemeHarness& h, std::uint32_t slots)
{
    h.Host().SetWorkSpaceSize(static_cast<std::size_t>(slots * h.Case().geo.BlockBytes()));
}

inline std::uint32_t WorkSlots(unsigned long id, std::uint32_t langs) { return id == k0x33 ? 100 : 20 + 30 * langs; }

// Rewrites image blocks [first, last] through `edit(block bytes)`.
template <class Edit>
void EditImage(SchemeHarness& h, std::uint32_t first, std::uint32_t last, Edit&& edit)
{
    const Geometry& g = h.Case().geo;
    Bytes image = h.Host().Image();
    const std::size_t bb = static_cast<std::size_t>(g.BlockBytes());
    for (std::uint32_t b = first; b <= last; ++b) edit(image.data() + b * bb, b);
    h.Host().SetImage(std::move(image), g.PageBytes(), g.pages_per_blk);
}

// The blocks every logical block of a collapsed range lands on hold
// nothing but erased bytes in the image (82 .. 191 / 88 .. 127).
inline void EraseCollapsed(SchemeHarness& h)
{
    const bool is33 = h.Case().schemeId == k0x33;
    const std::size_t bb = static_cast<std::size_t>(h.Case().geo.BlockBytes());
    EditImage(h, is33 ? 82 : 88, is33 ? 191 : 127, [&](std::uint8_t* b, std::uint32_t) { std::memset(b, 0xFF, bb); });
}

// The harness set up for a layout: work area, collapsed blocks erased.
inline void Prepare(SchemeHarness& h, std::uint32_t langs)
{
    GiveWorkArea(h, WorkSlots(h.Case().schemeId, langs));
    EraseCollapsed(h);
}

}  // namespace pratterlytest
