// The image header of "VELDO UBI Style", written out from its format for
// the scheme's tests and its conformance row.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "SchemeHarness.h"

namespace remaptest {

struct VeldoPart {
    std::uint32_t lstart, lsize, pstart, psize;
    bool ubi;
};

// Block 0 of the harness's image becomes a header of `count` partitions
// (the table `parts`, little-endian; the rest of the block 0x00); on a
// 16-bit bus the host delivers its bytes swapped in pairs.
inline void SetVeldoHeader(schemetest::SchemeHarness& h, const std::vector<VeldoPart>& parts, std::uint32_t count)
{
    const schemetest::Geometry& g = h.Case().geo;
    const std::size_t block = static_cast<std::size_t>(g.BlockBytes());
    std::vector<std::uint8_t> img = h.Host().Image();
    img.resize(std::max<std::size_t>(img.size(), block * h.Case().imageBlocks), 0xFF);
    std::fill(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(block), 0x00);
    auto le32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) img[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    le32(4, count);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        le32(512 + 16 * i, parts[i].lstart);
        le32(516 + 16 * i, parts[i].lsize);
        le32(520 + 16 * i, parts[i].pstart);
        le32(524 + 16 * i, parts[i].psize);
        img[752 + i] = parts[i].ubi ? 1 : 0;
    }
    if (g.word_bits == 16)
        for (std::size_t i = 0; i + 1 < 768; i += 2) std::swap(img[i], img[i + 1]);
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
}

}  // namespace remaptest
