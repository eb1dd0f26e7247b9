// Helpers of the RJD scheme tests: the settings of a layout, and a writer
// of the image structures the scheme reads (block table, FS map table,
// FMD 5 region descriptors), laid out here from their definitions and
// independent of the scheme: 32-bit little-endian values, each 16-bit unit's
// bytes exchanged on a 16-bit device.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MtkTestUtil.h"

namespace rjdtest {

using mtktest::Bytes;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kRjd = 0xb2;
constexpr unsigned long kV306 = 0xb9;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Part {
    std::uint32_t start, size, attr = 0, maxBlks = 0;
};

struct Layout {
    std::uint32_t fmd = 0, ecc = 1, feature = 3, mapOffset = 0;
    std::uint32_t fsStart = kNone, fsPhys = 0, fsPhysBlocks = 0;   // modes 0, 2, 3
    std::uint32_t exBlock = 0, exAddr = 0;                           // mode 1
    std::vector<Part> parts;
};

inline std::vector<std::pair<std::string, unsigned long>> Settings(const Layout& l)
{
    std::vector<std::pair<std::string, unsigned long>> s = {{"FMD Version", l.fmd},
                                                            {"ECC Version", l.ecc},
                                                            {"Feature set", l.feature},
                                                            {"Map Table Offset", l.mapOffset},
                                                            {"Max Partitions", l.parts.size()}};
    if ((l.feature & 3) == 1) {
        s.push_back({"Ex-Header Block", l.exBlock});
        s.push_back({"Ex-Header Addr", l.exAddr});
    } else {
        s.push_back({"FielSystem Start Block", l.fsStart});
        s.push_back({"FielSystem Start Physical Block", l.fsPhys});
        s.push_back({"FileSystem Physical number of Blocks", l.fsPhysBlocks});
    }
    for (std::size_t i = 0; i < l.parts.size(); ++i) {
        const std::string n = "MTK Partition " + std::to_string(i) + " ";
        s.push_back({n + "Start", l.parts[i].start});
        s.push_back({n + "Size", l.parts[i].size});
        s.push_back({n + "Attribute", l.parts[i].attr});
        s.push_back({n + "Max Blks", l.parts[i].maxBlks});
    }
    return s;
}

inline SchemeCase MakeRjdCase(const std::string& name, unsigned long id, const Geometry& g, const Layout& l,
                              std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF)
{
    SchemeCase c = schemetest::MakeCase(name, id, g, g.dev_blocks, std::move(bad), lanes);
    c.settings = Settings(l);
    return c;
}

inline std::uint32_t MainBytes(const Geometry& g) { return g.page_words * g.WordBytes(); }

// A 32-bit value at a raw image offset.
inline void PutWord(Bytes& img, const Geometry& g, std::uint64_t at, std::uint32_t v)
{
    std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    if (g.word_bits == 16) {
        std::swap(b[0], b[1]);
        std::swap(b[2], b[3]);
    }
    for (int i = 0; i < 4; ++i) img.at(static_cast<std::size_t>(at) + i) = b[i];
}

// The block table: the count at the raw offset, entry i at main-data
// offset offset + 4 + 4i (spare bytes of the pages before it not counted).
inline void WriteBlockTable(Bytes& img, const Geometry& g, std::uint32_t offset, const std::vector<std::uint32_t>& e)
{
    PutWord(img, g, offset, static_cast<std::uint32_t>(e.size()));
    const std::uint64_t main = MainBytes(g), spare = g.spare_words * g.WordBytes();
    for (std::size_t i = 0; i < e.size(); ++i) {
        const std::uint64_t u = offset + 4 + 4 * i;
        PutWord(img, g, u + (u / main) * spare, e[i]);
    }
}

// The FMD 4 FS map table: the count, then the values, at raw offsets.
inline void WritePlacement(Bytes& img, const Geometry& g, std::uint32_t offset, const std::vector<std::uint32_t>& v)
{
    PutWord(img, g, offset, static_cast<std::uint32_t>(v.size()));
    for (std::size_t j = 0; j < v.size(); ++j) PutWord(img, g, offset + 4 + 4 * j, v[j]);
}

struct Descriptor {
    std::uint32_t d0, groups, dataBlocks, rvdStart, d7;
    std::vector<std::uint32_t> entries;   // block << 8 | group
};

inline std::uint32_t Entry(std::uint32_t block, std::uint32_t group) { return block << 8 | group; }

// An FMD 5 region descriptor at the start of logical block `block`.
inline void WriteDescriptor(Bytes& img, const Geometry& g, std::uint32_t block, const Descriptor& d)
{
    const std::uint64_t at = block * g.BlockBytes();
    const std::uint32_t words[8] = {d.d0, d.groups, static_cast<std::uint32_t>(d.entries.size()), d.dataBlocks,
                                    0, d.rvdStart, 0, d.d7};
    for (int w = 0; w < 8; ++w) PutWord(img, g, at + 4 * w, words[w]);
    for (std::size_t j = 0; j < d.entries.size(); ++j) PutWord(img, g, at + 48 + 4 * j, d.entries[j]);
}

// Runs fn on the harness's host image and gives it back.
template <class Fn>
void EditImage(SchemeHarness& h, Fn&& fn)
{
    Bytes img = h.Host().Image();
    fn(img);
    const Geometry& g = h.Case().geo;
    h.Host().SetImage(std::move(img), g.PageBytes(), g.pages_per_blk);
}

// FMD 5: code partitions from the block table in header block 0, one
// region at logical 8: descriptor, map block 9, data blocks 10 to 13.
inline Layout Fmd5()
{
    Layout l;
    l.fmd = 0x500;
    l.feature = 3;
    l.parts = {{2, 2}, {4, 2}};
    l.fsStart = 8;
    l.mapOffset = 16;
    return l;
}

// Groups of the homes 0, 0, 2, 1; reserves from entry 4.
inline Descriptor Fmd5Region()
{
    return {1, 3, 4, 4, 512,
            {Entry(40, 0), Entry(41, 0), Entry(42, 2), Entry(43, 1), Entry(44, 0), Entry(45, 2), Entry(46, 0),
             Entry(47, 1), Entry(48, 0), Entry(49, 0), Entry(50, 1), Entry(51, 0)}};
}

inline void WriteFmd5(SchemeHarness& h, const Layout& l, const Descriptor& d)
{
    EditImage(h, [&](Bytes& img) {
        const Geometry& g = h.Case().geo;
        // Six entries: also the FS area's size in blocks.
        WriteBlockTable(img, g, l.mapOffset, {0, 1, 2, 3, 4, 5});
        WriteDescriptor(img, g, 8, d);
    });
}

// Construct, initialise and scan: the maps are built.
inline void Map(SchemeHarness& h)
{
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
}

inline std::uint32_t Good(const std::vector<std::uint32_t>& bad, std::uint32_t from, std::uint32_t n)
{
    return testsupport::NthGoodFrom(bad, from, n);
}

inline std::uint32_t Le32(const Bytes& b, std::size_t at) { return tabletest::Le32(b.data() + at); }

// The space page's sum: of the 67 words at bytes 0 to 267, at 268.
inline void PutSpaceSum(Bytes& p)
{
    std::uint32_t sum = 0;
    for (int w = 0; w < 67; ++w) sum += Le32(p, 4 * w);
    tabletest::SetLe32(p, 268, sum);
}

// The version-1 spare area of a table page, from the definitions: MTK code
// per sector, then (non-FS) the 16-bit sum or (FS, FMD 4) the value.
inline void RefSpare(Bytes& page, const Geometry& g, bool fs, bool fmd4, std::uint32_t value)
{
    const std::size_t main = MainBytes(g);
    std::uint8_t* spare = page.data() + main;
    const bool four = main == 2048;
    for (std::size_t i = 0; i < (four ? 4u : 1u); ++i) {
        const Bytes c = mtkref::RefMtkAt(page.data() + 512 * i);
        const std::size_t at = fs ? (four ? 8 + 16 * i : 0) : (four ? 44 + 4 * i : 8);
        for (std::size_t k = 0; k < 4; ++k) spare[at + k] = c[k];
    }
    if (fs) {
        if (fmd4)
            for (int k = 0; k < 4; ++k) spare[(four ? 4 : 12) + k] = static_cast<std::uint8_t>(value >> (8 * k));
        return;
    }
    // Sum of the first n - 1 of n little-endian words, at spare offsets
    // (spare words - 2) and (spare words - 1).
    const std::size_t n = g.spare_words * g.WordBytes();
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w + 1 < n / 2; ++w) sum += spare[2 * w] | spare[2 * w + 1] << 8;
    spare[g.spare_words - 2] = static_cast<std::uint8_t>(sum);
    spare[g.spare_words - 1] = static_cast<std::uint8_t>(sum >> 8);
}

// The ECC2 spare area: per sector 16 bytes, codes at 8 and 11, the code of
// the group's first 8 bytes at 14 in the FS layout.
inline void RefSpareVer2(Bytes& page, const Geometry& g, bool fs)
{
    const std::size_t main = MainBytes(g);
    std::uint8_t* spare = page.data() + main;
    for (std::size_t s = 0; s < (main == 2048 ? 4u : 1u); ++s) {
        const Bytes a = mtkref::RefEcc2_256At(page.data() + 512 * s);
        const Bytes b = mtkref::RefEcc2_256At(page.data() + 512 * s + 256);
        for (std::size_t i = 0; i < 3; ++i) {
            spare[16 * s + 8 + i] = a[i];
            spare[16 * s + 11 + i] = b[i];
        }
        if (fs) {
            const Bytes c = mtkref::RefEcc2_8At(spare + 16 * s);
            spare[16 * s + 14] = c[0];
            spare[16 * s + 15] = c[1];
        }
    }
}

// On a 16-bit device the page is built with its 16-bit units swapped.
inline void Swap16(Bytes& page, const Geometry& g)
{
    if (g.word_bits == 16)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
}

}  // namespace rjdtest
