// The 'NR' relocation layout worked out independently of the schemes: the
// replacement of each bad block, the relocation table page with the image
// behind it, and each scheme's spare-area code from the code references.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MonahansReference.h"
#include "TableTestUtil.h"

namespace montest {

using Bytes = std::vector<std::uint8_t>;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kMonahans = 0x6C;
constexpr unsigned long kBch = 0xF8;
constexpr unsigned long kAtmel = 0xC9;
constexpr unsigned long kInternal = 0xE6;
constexpr unsigned long kInternalV2 = 0xE9;
constexpr unsigned long kBootRom = 0xE1;

constexpr const char* kReserved = "MON: Number of Reserved blocks";
constexpr const char* kRbaSize = "RBA area: Number of blocks";

// Where the replacements come from: top down from `top` or bottom up from `start`.
struct Pool {
    std::uint32_t n;
    std::uint32_t top;
    bool down = true;
    std::uint32_t start = 0;
};

// The replacement of every listed block (the list in ascending order, as a
// power-up scan reports it): the r-th lowest bad block gets the r-th block
// not in the list counted from the pool's far end.
inline std::vector<std::int64_t> Replacements(std::vector<std::uint32_t> bad, const Pool& pool)
{
    std::sort(bad.begin(), bad.end());
    std::vector<std::int64_t> free;
    if (pool.down) {
        for (std::int64_t x = static_cast<std::int64_t>(pool.top) - 1; x >= 0 && free.size() < bad.size(); --x)
            if (!skiptest::Contains(bad, static_cast<std::uint32_t>(x))) free.push_back(x);
    } else {
        for (std::int64_t x = pool.start; free.size() < bad.size(); ++x)
            if (!skiptest::Contains(bad, static_cast<std::uint32_t>(x))) free.push_back(x);
    }
    free.resize(bad.size(), -1);
    return free;
}

// The physical block of a logical one on a lane.
inline std::int64_t Mapped(const std::vector<std::uint32_t>& bad, const Pool& pool, std::uint32_t logical)
{
    std::vector<std::uint32_t> sorted = skiptest::Sorted(bad);
    const auto repl = Replacements(sorted, pool);
    for (std::size_t j = 0; j < sorted.size(); ++j)
        if (sorted[j] == logical) return repl[j];
    return logical;
}

// What the scheme puts into the spare area of the table page.
struct Code {
    unsigned long id;
    bool spare = true;       // "Spare area" set
    bool byteSwap = false;   // "ECC Byte Swap Enable" (0xC9)
    long omap = 1;           // "OMAP ECC Block Cnt" (0xE9)
};

inline void PutWord(Bytes& p, std::size_t at, std::uint32_t v, bool bus16)
{
    p[at + (bus16 ? 1 : 0)] = static_cast<std::uint8_t>(v);
    p[at + (bus16 ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
}

inline Bytes PairSwapped(Bytes d)
{
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) std::swap(d[i], d[i + 1]);
    return d;
}

inline void SixAt(Bytes& p, std::size_t at, const Bytes& e, bool swapPairs)
{
    for (std::size_t k = 0; k < 6; ++k) p[at + k] = e[swapPairs ? k ^ 1u : k];
}

// Spare 32 + m = parity 29 - m, pairs exchanged on a 16-bit bus.
inline void ParityAt(Bytes& p, std::size_t main, const Bytes& parity, bool bus16)
{
    for (std::size_t m = 0; m < 30; ++m) p[main + 32 + m] = parity[(29 - m) ^ (bus16 ? 1u : 0u)];
}

inline void ApplyCode(Bytes& p, const Geometry& g, const Code& c)
{
    using namespace codetest::monahansref;
    const bool bus16 = g.word_bits == 16;
    const std::size_t main = static_cast<std::size_t>(g.page_words) * g.WordBytes();
    const bool on = c.spare || c.id == kBootRom;
    if (!on) return;
    const bool six = c.id == kMonahans || (c.id == kInternalV2 && c.omap > 0);
    const bool erased = c.id == kInternal || (c.id == kInternalV2 && c.omap <= 0);
    for (std::size_t s = 0; s < main / 512; ++s) {
        if (six) SixAt(p, main + 40 + 6 * s, RefMonahans6(p.data() + 512 * s, bus16 ? 2 : 1), bus16);
        if (c.id == kAtmel) SixAt(p, main + 40 + 6 * s, RefTwoThree(p.data() + 512 * s), bus16 && !c.byteSwap);
        if (erased) std::fill_n(p.begin() + static_cast<std::ptrdiff_t>(main + 8 + 16 * s), 8, 0xFF);
    }
    if (c.id == kBch || c.id == kBootRom) {
        // "Monahans with BCH ECC" takes the parity over the bytes in 8-bit order.
        Bytes covered = c.id == kBch && bus16 ? PairSwapped(p) : p;
        covered.resize(2080);
        ParityAt(p, main, RefBootRom(covered), bus16);
    }
}

// The table page of a lane: header, entries, 0xFF up to byte 3 + 4N, the
// image's last page of block 0 (imagePage) behind it, then the scheme's code.
inline Bytes TablePage(const Geometry& g, Bytes p, const std::vector<std::uint32_t>& bad, const Pool& pool,
                       const Code& code)
{
    const bool bus16 = g.word_bits == 16;
    std::fill_n(p.begin(), 4 + 4 * pool.n, 0xFF);
    const std::vector<std::uint32_t> sorted = skiptest::Sorted(bad);
    const auto repl = Replacements(sorted, pool);
    PutWord(p, 0, 0x524E, bus16);
    PutWord(p, 2, static_cast<std::uint32_t>(sorted.size()), bus16);
    const std::int64_t poolFrom = static_cast<std::int64_t>(pool.top) - pool.n;
    for (std::size_t j = 0; j < sorted.size(); ++j) {
        PutWord(p, 4 + 4 * j, sorted[j], bus16);
        PutWord(p, 6 + 4 * j, sorted[j] >= poolFrom ? 0xFFFF : static_cast<std::uint32_t>(repl[j]), bus16);
    }
    ApplyCode(p, g, code);
    return p;
}

inline Bytes TablePage(const SchemeHarness& h, const std::vector<std::uint32_t>& bad, const Pool& pool,
                       const Code& code)
{
    const Geometry& g = h.Case().geo;
    return TablePage(g, h.ImagePage(0, g.pages_per_blk - 1), bad, pool, code);
}

// Every lane still in the job holds its table page in block 0's last page.
inline void ExpectTablePages(SchemeHarness& h, const std::array<std::vector<std::uint32_t>, 4>& bad,
                             const Pool& pool, const Code& code)
{
    const std::uint32_t last = h.Case().geo.pages_per_blk - 1;
    for (int lane = 0; lane < 4; ++lane) {
        if (!((h.Host().LanesInJob() >> lane) & 1u)) continue;
        const Bytes want = TablePage(h, bad[lane], pool, code);
        EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, 0, last), want), -1)
            << h.Case().name << " lane " << lane;
    }
}

// A case of one scheme with its pool size and the code settings.
inline SchemeCase MonCase(std::string name, const Code& code, Geometry g, std::uint32_t imageBlocks,
                          std::array<std::vector<std::uint32_t>, 4> bad, std::uint32_t n)
{
    SchemeCase c = schemetest::MakeCase(std::move(name), code.id, g, imageBlocks, std::move(bad));
    c.settings.push_back({code.id == kBootRom ? kRbaSize : kReserved, n});
    if (code.spare) c.settings.push_back({"Spare area", 1});
    if (code.byteSwap) c.settings.push_back({"ECC Byte Swap Enable", 1});
    if (code.omap != 1) c.settings.push_back({"OMAP ECC Block Cnt", static_cast<unsigned long>(code.omap)});
    return c;
}

}  // namespace montest
