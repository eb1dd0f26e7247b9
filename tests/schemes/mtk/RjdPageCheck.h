// Checks of the table pages the RJD scheme hands out: the expected page
// built from the image page as the scheme's builder sees it (16-bit units
// swapped), patched, its spare computed from the definitions.
#pragma once
#include <gtest/gtest.h>

#include "RjdTestUtil.h"

namespace rjdtest {

inline Geometry Part2(std::uint32_t blocks, std::uint32_t badMax = 8) { return {blocks, 2, 4096, 224, 8, badMax}; }
// Room for the list header, space and list pages of mode 1.
inline Geometry Part4(std::uint32_t blocks) { return {blocks, 4, 4096, 224, 8, 8}; }

// What the scheme hands out for a lane, and whether it built the page.
inline Bytes Got(SchemeHarness& h, int lane, unsigned long block, unsigned long page, bool* built = nullptr)
{
    ImagePageInfo window = h.Host().MakeWindow(0, h.Case().imageBlocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    unsigned char* data[4] = {};
    h.Scheme()->PageDataGet(block, page, mode, data, window);
    if (built) *built = mode != BadBlockMgr::DATA_MODE_SHARED;
    const unsigned char* p = mode == BadBlockMgr::DATA_MODE_SHARED ? data[0] : data[lane];
    return Bytes(p, p + h.Case().geo.PageBytes());
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) { tabletest::SetLe32(b, at, v); }

// The image page as the table page's builder sees it (16-bit units
// swapped), `patch` applied, the spare computed and swapped back.
template <class Patch>
Bytes Expected(SchemeHarness& h, std::uint32_t block, std::uint32_t page, Patch&& patch, bool fs = false,
               bool fmd4 = true, std::uint32_t value = 0, const Bytes* source = nullptr)
{
    const Geometry& g = h.Case().geo;
    Bytes p = source ? *source : h.ImagePage(block, page);
    Swap16(p, g);
    patch(p);
    RefSpare(p, g, fs, fmd4, value);
    Swap16(p, g);
    return p;
}

inline void ExpectPage(SchemeHarness& h, int lane, std::uint32_t block, std::uint32_t page, const Bytes& want)
{
    bool built = false;
    const Bytes got = Got(h, lane, block, page, &built);
    EXPECT_TRUE(built) << "block " << block << " page " << page;
    EXPECT_EQ(tabletest::FirstDiff(got, want), -1) << "lane " << lane << " block " << block << " page " << page;
}

inline void ExpectImagePage(SchemeHarness& h, std::uint32_t block, std::uint32_t page)
{
    bool built = true;
    const Bytes got = Got(h, 0, block, page, &built);
    EXPECT_FALSE(built) << "block " << block << " page " << page;
    EXPECT_EQ(tabletest::FirstDiff(got, h.ImagePage(block, page)), -1) << "block " << block << " page " << page;
}

}  // namespace rjdtest
