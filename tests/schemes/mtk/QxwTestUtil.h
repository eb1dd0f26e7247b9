// Helpers of the "QXW NAND Training" tests: the settings, a lane's
// replacements and tables worked out here from the definitions, and the
// table pages built from the image page with the spare code through the
// bit-serial reference.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ChunkParityReference.h"

namespace qxwtest {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned long kQxw = 0x94;

inline std::vector<std::pair<std::string, unsigned long>> Settings(unsigned long S, unsigned long B)
{
    return {{"Bad Block Table Size", S}, {"Bit Mask Table Size", B}};
}

// One lane's layout: D device blocks, S replacement blocks, B mask bytes,
// `bad` in the order detection lists them (ascending).
struct LaneRef {
    std::map<std::uint32_t, std::uint32_t> repl;   // bad user block -> replacement
    std::uint32_t next = 0, t0 = 0, t1 = 0;
    Bytes mask, table;

    LaneRef(std::uint32_t D, std::uint32_t S, std::uint32_t B, std::vector<std::uint32_t> bad)
        : mask(B, 0xFF), table(S, 0xFF)
    {
        std::sort(bad.begin(), bad.end());
        auto isBad = [&](std::uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
        std::uint32_t t = D - 1;
        while (isBad(t)) --t;
        t0 = t--;
        while (isBad(t)) --t;
        t1 = t;
        const std::uint32_t rba = D - S - 2;
        next = rba;
        std::size_t at = 0;
        for (std::uint32_t b : bad) {
            if (b >= rba) continue;
            while (isBad(next)) ++next;
            repl[b] = next++;
            mask[b / 8] = static_cast<std::uint8_t>(mask[b / 8] & ~(1u << (b % 8)));
            if (at + 1 < table.size()) {
                table[at] = static_cast<std::uint8_t>(b);
                table[at + 1] = static_cast<std::uint8_t>(b >> 8);
            }
            at += 2;
        }
    }
    std::uint32_t Phys(std::uint32_t logical) const
    {
        auto it = repl.find(logical);
        return it == repl.end() ? logical : it->second;
    }
};

inline void SwapPairs(Bytes& b)
{
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
}

// Table page `page` of a lane from the image page `image` of its block, on
// a page of `mainBytes` main bytes (`mainWords` words), `bus16` a 16-bit bus.
// Pages that are not table pages come back unchanged.
inline Bytes TablePage(Bytes image, const LaneRef& l, std::uint32_t page, std::uint32_t mainBytes,
                       std::uint32_t mainWords, bool bus16)
{
    const std::size_t H = mainBytes / 2;
    const std::size_t tablePages = (l.table.size() + H - 1) / H;
    const bool table = page == 0 || page == 3 || (page >= 4 && page - 4 < tablePages);
    if (!table) return image;
    if (bus16) SwapPairs(image);
    if (page == 0) {
        image[12] = static_cast<std::uint8_t>(l.next);
        image[13] = static_cast<std::uint8_t>(l.next >> 8);
    } else if (page == 3) {
        std::copy(l.mask.begin(), l.mask.end(), image.begin());
    } else {
        const std::size_t from = (page - 4) * H;
        const std::size_t n = std::min(H, l.table.size() - from);
        std::copy(l.table.begin() + static_cast<std::ptrdiff_t>(from),
                  l.table.begin() + static_cast<std::ptrdiff_t>(from + n), image.begin());
    }
    if (mainWords > 512)
        for (std::size_t c = 0; c < 8; ++c) {
            const chunkref::Parity11 p = chunkref::RefChunkParity(image.data() + 256 * c);
            const std::size_t at = mainBytes + 16 * (c / 2) + 4 * (c % 2) + 8;
            image[at] = static_cast<std::uint8_t>(p.odd);
            image[at + 1] = static_cast<std::uint8_t>(p.odd >> 8);
            image[at + 2] = static_cast<std::uint8_t>(p.even);
            image[at + 3] = static_cast<std::uint8_t>(p.even >> 8);
        }
    if (bus16) SwapPairs(image);
    return image;
}

}  // namespace qxwtest
