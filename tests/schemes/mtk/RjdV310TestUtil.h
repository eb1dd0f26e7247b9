// Helpers of the V310 tests: a writer of IM files (header, boot and image
// tables, control information, FS regions) laid out here from their
// definitions and independent of the scheme, and the pages the scheme
// must hand out, worked out from the image: the interleaved sector layout
// and the 4-bit BCH code by plain polynomial division.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RjdTestUtil.h"

namespace v310test {

using rjdtest::Bytes;
using rjdtest::Descriptor;
using rjdtest::Entry;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kV310 = 0xe8;

struct ImEntry {
    std::uint32_t start, blocks, flags = 0, reserve = 0;
};

struct ImRegion {
    std::uint32_t block;   // logical block of the descriptor
    Descriptor d;
};

struct ImFile {
    std::vector<ImEntry> boot, images;
    std::vector<std::uint32_t> phyBlkIdx;
    std::vector<ImRegion> regions;
    std::uint32_t feature = 0, ecc = 3, fdm = 0x500, imex = 1;
    // Device values; 0: the geometry's.
    std::uint32_t blockKb = 0, pageBytes = 0, busWidth = 0;
    // The control information's count word; 0: the list's size.
    std::uint32_t ctrlCount = 0;
};

inline std::uint32_t MainBytes(const Geometry& g) { return g.page_words * g.WordBytes(); }

// The raw image offset of main-area byte u of the image.
inline std::uint64_t RawOf(const Geometry& g, std::uint64_t u)
{
    return u + (u / MainBytes(g)) * (g.spare_words * g.WordBytes());
}

// A 32-bit value at main-area offset u (16-bit units swapped on 16 bits).
inline void PutMain(Bytes& img, const Geometry& g, std::uint64_t u, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) {
        // Byte k of the value lands on main byte u + k, or on its partner
        // of the 16-bit unit on a 16-bit device.
        const std::uint64_t at = g.word_bits == 16 ? (u + k) ^ 1u : u + k;
        img.at(static_cast<std::size_t>(RawOf(g, at))) = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

// Header at main byte 0, then the boot table at 64, the image table and
// the control information after it, all in block 0's main areas.
inline void WriteIm(Bytes& img, const Geometry& g, const ImFile& f)
{
    const std::uint32_t bootAt = 64;
    const std::uint32_t imageAt = bootAt + 16 * static_cast<std::uint32_t>(f.boot.size());
    const std::uint32_t ctrlAt = imageAt + 16 * static_cast<std::uint32_t>(f.images.size());
    const std::uint32_t kb = f.blockKb ? f.blockKb : g.pages_per_blk * MainBytes(g) / 1024;
    const std::uint32_t page = f.pageBytes ? f.pageBytes : MainBytes(g);
    const std::uint32_t bus = f.busWidth ? f.busWidth : g.word_bits;
    const std::uint32_t words[12] = {kb << 16 | page,
                                     0,
                                     f.feature << 8 | bus,
                                     f.ecc << 16 | f.fdm,
                                     f.imex,
                                     0,
                                     0,
                                     0,
                                     static_cast<std::uint32_t>(RawOf(g, bootAt)),
                                     static_cast<std::uint32_t>(RawOf(g, imageAt)),
                                     static_cast<std::uint32_t>(RawOf(g, ctrlAt)),
                                     static_cast<std::uint32_t>(f.images.size() << 16 | f.boot.size())};
    for (int w = 0; w < 12; ++w) PutMain(img, g, 4u * w, words[w]);
    auto table = [&](std::uint32_t at, const std::vector<ImEntry>& t) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            const std::uint32_t e[4] = {t[i].start, t[i].blocks, t[i].flags, t[i].reserve};
            for (int k = 0; k < 4; ++k) PutMain(img, g, at + 16 * i + 4 * k, e[k]);
        }
    };
    table(bootAt, f.boot);
    table(imageAt, f.images);
    PutMain(img, g, ctrlAt, f.ctrlCount ? f.ctrlCount : static_cast<std::uint32_t>(f.phyBlkIdx.size()));
    for (std::size_t i = 0; i < f.phyBlkIdx.size(); ++i) PutMain(img, g, ctrlAt + 4 + 4 * i, f.phyBlkIdx[i]);
    for (const ImRegion& r : f.regions) rjdtest::WriteDescriptor(img, g, r.block, r.d);
}

inline std::vector<std::uint32_t> Identity(std::uint32_t n)
{
    std::vector<std::uint32_t> v(n);
    for (std::uint32_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

// Two boot areas (blocks 1 and 2-3) and three code images (4-5, 6-8 with a
// block list, 9-10); the control information names every block in order.
inline ImFile Standard(const Geometry& g)
{
    ImFile f;
    f.boot = {{1, 1}, {2, 2}};
    f.images = {{4, 2}, {6, 3, 0x01}, {9, 2}};
    f.phyBlkIdx = Identity(g.dev_blocks);
    return f;
}

inline void WriteImage(SchemeHarness& h, const ImFile& f)
{
    rjdtest::EditImage(h, [&](Bytes& img) { WriteIm(img, h.Case().geo, f); });
}

inline SchemeCase MakeV310Case(const std::string& name, const Geometry& g,
                               std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF)
{
    return schemetest::MakeCase(name, kV310, g, g.dev_blocks, std::move(bad), lanes);
}

// The four page shapes with room for the standard layout.
struct Shape {
    const char* name;
    Geometry g;
};
inline const Shape kShapes[] = {{"this_part", Geometry::ThisPart(24, 4)},
                                {"large_page_2k", Geometry::LargePage2k(40, 6)},
                                {"small_page_512", Geometry::SmallPage512(64, 8)},
                                {"bus16", Geometry::Bus16(32, 6)}};

// ---- the pages ----

// The interleaved layout: sector k = main 512k ... + 511, spare 16k ... + 15.
inline Bytes Interleave(const Bytes& page, const Geometry& g)
{
    const std::size_t main = MainBytes(g);
    Bytes out(page.size(), 0xFF);
    for (std::size_t k = 0; (k + 1) * 528 <= page.size(); ++k)
        for (std::size_t i = 0; i < 528; ++i) out[528 * k + i] = i < 512 ? page[512 * k + i] : page[main + 16 * k + i - 512];
    return out;
}

// The 52 parity bits of a sector: the message (bytes 0 ... 519, each from
// bit 0, the first bit the highest power) times x^52, reduced by g(x).
inline void RefBch(std::uint8_t* s)
{
    const std::uint64_t g = 0x14523043AB86ABull;   // x^52 ... x^0
    std::vector<std::uint8_t> c(4160 + 52, 0);      // c[i]: coefficient of x^(4211 - i)
    for (std::size_t bit = 0; bit < 4160; ++bit) c[bit] = (s[bit / 8] >> (bit % 8)) & 1u;
    for (std::size_t i = 0; i < 4160; ++i)
        if (c[i])
            for (int k = 0; k <= 52; ++k) c[i + k] ^= static_cast<std::uint8_t>((g >> (52 - k)) & 1u);
    for (std::size_t t = 0; t < 52; ++t) {
        std::uint8_t& b = s[520 + t / 8];
        b = static_cast<std::uint8_t>((b & ~(1u << (t % 8))) | (c[4160 + t] << (t % 8)));
    }
}

// A generated page as the socket gets it: the built page (image byte
// order) interleaved, the code on every sector in device byte order.
inline Bytes Generated(const Bytes& built, const Geometry& g)
{
    Bytes p = Interleave(built, g);
    rjdtest::Swap16(p, g);
    for (std::size_t k = 0; (k + 1) * 528 <= p.size(); ++k) RefBch(p.data() + 528 * k);
    rjdtest::Swap16(p, g);
    return p;
}

// A 32-bit value in a page, in the device's word order.
inline void PutV(Bytes& p, const Geometry& g, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p.at(g.word_bits == 16 ? (at + k) ^ 1u : at + k) = static_cast<std::uint8_t>(v >> (8 * k));
}

inline void PutV16(Bytes& p, const Geometry& g, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 2; ++k) p.at(g.word_bits == 16 ? (at + k) ^ 1u : at + k) = static_cast<std::uint8_t>(v >> (8 * k));
}

struct Handed {
    Bytes bytes;
    bool perSocket;
};

inline Handed Get(SchemeHarness& h, int lane, unsigned long block, unsigned long page)
{
    ImagePageInfo window = h.Host().MakeWindow(0, h.Case().imageBlocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    unsigned char* data[4] = {};
    h.Scheme()->PageDataGet(block, page, mode, data, window);
    const bool per = mode != BadBlockMgr::DATA_MODE_SHARED;
    const unsigned char* p = per ? data[lane] : data[0];
    return {Bytes(p, p + h.Case().geo.PageBytes()), per};
}

// Construct, initialise and scan: the maps are built.
inline void Map(SchemeHarness& h, const ImFile& f)
{
    WriteImage(h, f);
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
}

inline std::uint32_t Phys(SchemeHarness& h, int lane, unsigned long logical)
{
    return static_cast<std::uint32_t>(h.Translate(logical)[static_cast<std::size_t>(lane)]);
}

}  // namespace v310test
