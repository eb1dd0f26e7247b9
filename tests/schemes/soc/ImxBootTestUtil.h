// Helpers of the i.MX31/i.MX51 boot-table scheme tests: the image's boot
// table and the lane pages worked out here from the page format and the
// lanes' bad blocks, with the codes by their definitions (the Hamming
// reference, and the BCH-8 chunk code by long division in the message
// order the controller reads), never by the module's routines.
#pragma once
#include <algorithm>
#include <array>
#include <random>
#include <cstdint>
#include <string>
#include <vector>

#include "BchReference.h"
#include "HammingReference.h"
#include "SkipTestUtil.h"

namespace imxboot {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned long kMx31 = 0x86;
constexpr unsigned long kMx51 = 0xB1;
constexpr std::uint32_t kUnused = 255;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The two page shapes, in blocks of 8 pages: the layouts do not depend on
// the pages per block, and short blocks keep the images small.
inline Geometry Mx31Geometry(std::uint32_t blocks, std::uint32_t badMax) { return {blocks, 8, 2048, 64, 8, badMax}; }
inline Geometry Mx51Geometry(std::uint32_t blocks, std::uint32_t badMax) { return {blocks, 8, 4096, 224, 8, badMax}; }

struct Shape {
    std::uint32_t tablePages;
    std::uint32_t firstSpare;   // spare bytes after the first 512 data bytes
};
constexpr Shape kMx31Shape{8, 16};
constexpr Shape kMx51Shape{4, 26};

inline std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void SetLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Page byte of the table field at data offset d.
inline std::uint32_t At(const Shape& s, std::uint32_t d) { return d < 512 ? d : d + s.firstSpare; }
inline std::uint32_t UseAt(const Shape& s, std::uint32_t i) { return At(s, 96 + 48 * i + 4); }
inline std::uint32_t BlockAt(const Shape& s, std::uint32_t i) { return At(s, 96 + 48 * i + 8); }

// The records of the image's table: use word and block field.
struct Records {
    std::array<std::uint32_t, 16> use;
    std::array<std::uint32_t, 16> block;
};

// Records 0 .. n-1 used with these blocks, the rest unused with block 0.
inline Records Used(std::vector<std::uint32_t> blocks)
{
    Records r{};
    r.use.fill(kUnused);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        r.use[i] = 0;
        r.block[i] = blocks[i];
    }
    return r;
}

// The error a step raised, code 0 when it raised none.
struct Outcome {
    int code = 0;
    std::string text;
    std::string file;
};

template <class Fn>
Outcome OutcomeOf(Fn&& fn)
{
    try {
        fn();
    } catch (const sim::HostError& e) {
        return {e.code, e.text, e.file};
    }
    return {};
}

inline std::uint64_t BlockStart(const Geometry& g, std::uint32_t block) { return block * g.BlockBytes(); }

// The image's table at block N - 4: the signature (or `signature`) and the
// records, in the host's image; the host work area of five copies (or
// `workArea` bytes).
inline void PrepareTable(SchemeHarness& h, const Shape& s, const Records& r, std::uint32_t signature = 0x400DB1B1,
                         std::size_t workArea = 0)
{
    const Geometry& g = h.Case().geo;
    Bytes img = h.Host().Image();
    std::uint8_t* table = img.data() + BlockStart(g, g.dev_blocks - 4);
    SetLe32(table, signature);
    for (std::uint32_t i = 0; i < 16; ++i) {
        SetLe32(table + UseAt(s, i), r.use[i]);
        SetLe32(table + BlockAt(s, i), r.block[i]);
    }
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
    h.Host().SetWorkSpaceSize(workArea ? workArea : 5u * s.tablePages * g.PageBytes());
}

// A lane's map worked out from its bad blocks: the skip rule for logical
// 0 .. N-B-1, the d-th good block from the top for N-d, nothing elsewhere.
inline std::vector<std::uint32_t> LaneMap(const Geometry& g, const std::vector<std::uint32_t>& bad)
{
    const std::uint32_t n = g.dev_blocks;
    std::vector<std::uint32_t> map(n, kNone);
    for (std::uint32_t k = 0; k + g.blk_bad_max < n; ++k) map[k] = skiptest::NthGoodFrom(bad, 0, k);
    std::uint32_t b = n;
    for (std::uint32_t d = 1; d <= 4; ++d) {
        do --b;
        while (skiptest::Contains(bad, b));
        map[n - d] = b;
    }
    return map;
}

// The lane's copy of the table before the scheme's own fields and codes:
// the image's table with the first block, the count and the used records'
// block fields of the lane.
inline Bytes CommonFields(const Bytes& image, const Geometry& g, const Shape& s, const Records& r,
                          const std::vector<std::uint32_t>& bad)
{
    const auto map = LaneMap(g, bad);
    const auto at = image.begin() + static_cast<std::ptrdiff_t>(BlockStart(g, g.dev_blocks - 4));
    Bytes t(at, at + static_cast<std::ptrdiff_t>(s.tablePages * g.PageBytes()));
    SetLe32(&t[52], map[g.dev_blocks - g.blk_bad_max - 4]);
    SetLe32(&t[68], static_cast<std::uint32_t>(bad.size()));
    for (std::uint32_t i = 0; i < 16; ++i)
        if (r.use[i] != kUnused) SetLe32(&t[BlockAt(s, i)], map[r.block[i]]);
    return t;
}

inline Bytes CommonFields(SchemeHarness& h, const Shape& s, const Records& r, const std::vector<std::uint32_t>& bad)
{
    return CommonFields(h.Host().Image(), h.Case().geo, s, r, bad);
}

// Page 0 of `block` in the host's image starts with `tag`.
inline void TagPage(SchemeHarness& h, std::uint32_t block, const char* tag)
{
    const Geometry& g = h.Case().geo;
    Bytes img = h.Host().Image();
    std::copy(tag, tag + 4, img.begin() + static_cast<std::ptrdiff_t>(BlockStart(g, block)));
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
}

// The i.MX51 chunk code by its definition: the 524 bytes in swapped pairs,
// most significant bit first, complemented, divided by the generator as
// the text of its coefficients states it; the 104 remainder bits from
// x^103 down complemented, eight 1 bits, pairs swapped.
inline const codetest::bchref::Bits& Mx51Generator()
{
    static const codetest::bchref::Bits g = [] {
        const std::string text =
            "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
        codetest::bchref::Bits b;
        for (char c : text) b.push_back(c == '1');
        return b;
    }();
    return g;
}

inline codetest::bchref::Bits Mx51Message(const std::uint8_t* d)
{
    codetest::bchref::Bits m;
    for (std::size_t i = 0; i < 524; i += 2)
        for (std::size_t byte : {i + 1, i})
            for (int k = 7; k >= 0; --k) m.push_back(((d[byte] >> k) & 1) ^ 1);
    return m;
}

inline Bytes Mx51Parity(const std::uint8_t* d)
{
    const auto rem = codetest::bchref::Parity(Mx51Message(d), Mx51Generator());
    std::vector<int> stream;
    for (std::size_t j = rem.size(); j-- > 0;) stream.push_back(rem[j] ^ 1);
    for (int k = 0; k < 8; ++k) stream.push_back(1);
    Bytes packed(14, 0);
    for (std::size_t i = 0; i < stream.size(); ++i)
        if (stream[i]) packed[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
    Bytes out(14);
    for (std::size_t k = 0; k < 14; k += 2) {
        out[k] = packed[k + 1];
        out[k + 1] = packed[k];
    }
    return out;
}

inline void PutMx51Parity(Bytes& page, std::size_t chunk)
{
    const Bytes p = Mx51Parity(page.data() + chunk);
    std::copy(p.begin(), p.end(), page.begin() + static_cast<std::ptrdiff_t>(chunk + 524));
}

// The i.MX51 lane table: the common fields, 02 00 00 CB at 40, 1 at 56
// and 60, the parity of the two chunks.
inline Bytes Mx51LaneTable(const Bytes& image, const Geometry& g, const Records& r, const std::vector<std::uint32_t>& bad)
{
    Bytes t = CommonFields(image, g, kMx51Shape, r, bad);
    const std::uint8_t fixed[] = {0x02, 0x00, 0x00, 0xCB};
    std::copy(std::begin(fixed), std::end(fixed), t.begin() + 40);
    SetLe32(&t[56], 1);
    SetLe32(&t[60], 1);
    PutMx51Parity(t, 0);
    PutMx51Parity(t, 538);
    return t;
}

// The lane's "BADT" page: the image page, and with bad blocks listed the
// count, as many blocks as fit before byte 524 and the chunk's parity.
inline Bytes Mx51BadtPage(Bytes p, const std::vector<std::uint32_t>& bad)
{
    if (bad.empty()) return p;
    SetLe32(&p[4], static_cast<std::uint32_t>(bad.size()));
    for (std::size_t i = 0; i < bad.size() && 8 + 4 * i + 4 <= 524; ++i) SetLe32(&p[8 + 4 * i], bad[i]);
    PutMx51Parity(p, 0);
    return p;
}

// The i.MX31 NFC codes of sectors 0 .. 11 of an eight-page table.
inline void PutMx31Codes(Bytes& t)
{
    using codetest::hammingref::RefMakeEcc3byte;
    using codetest::hammingref::RefMakeEcc512byte;
    for (std::size_t s = 0; s < 12; ++s) {
        std::uint8_t* sec = t.data() + 528 * s;
        const unsigned long data = RefMakeEcc512byte(Bytes(sec, sec + 512));
        const unsigned long spare = RefMakeEcc3byte(Bytes(sec + 512, sec + 515));
        sec[518] = static_cast<std::uint8_t>(data);
        sec[519] = static_cast<std::uint8_t>(data >> 8);
        sec[520] = static_cast<std::uint8_t>(data >> 16);
        sec[521] = static_cast<std::uint8_t>(spare);
        sec[522] = static_cast<std::uint8_t>(spare >> 8);
    }
}

// Page `page` of the lane's device block `phys`, as programmed (empty when
// it was not).
inline Bytes Programmed(const SchemeHarness& h, int lane, std::uint32_t phys, std::uint32_t page)
{
    const auto& blocks = h.Device(lane).blocks;
    const auto b = blocks.find(phys);
    if (b == blocks.end()) return {};
    const auto p = b->second.pages.find(page);
    return p == b->second.pages.end() ? Bytes{} : p->second;
}

// Every boot block of every lane in the job holds the lane's table in its
// first pages and the image's pages after them.
inline void ExpectBootBlocks(SchemeHarness& h, const Shape& s, const std::array<Bytes, 4>& tables)
{
    const Geometry& g = h.Case().geo;
    for (int lane = 0; lane < 4; ++lane) {
        if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
        const auto map = LaneMap(g, h.Case().bad[lane]);
        for (std::uint32_t d = 1; d <= 4; ++d) {
            const std::uint32_t logical = g.dev_blocks - d;
            EXPECT_EQ(h.ProgrammedAt(lane, logical), map[logical]) << "lane " << lane << " boot block " << logical;
            for (std::uint32_t p = 0; p < g.pages_per_blk; ++p) {
                const auto at = tables[lane].begin() + static_cast<std::ptrdiff_t>(p * g.PageBytes());
                const Bytes want = p < s.tablePages ? Bytes(at, at + g.PageBytes()) : h.ImagePage(logical, p);
                EXPECT_TRUE(Programmed(h, lane, map[logical], p) == want)
                    << "lane " << lane << " boot block " << logical << " page " << p;
            }
        }
    }
}

// A case of the scheme whose image covers the whole device.
inline SchemeCase WholeImage(unsigned long id, std::string name, Geometry g, skiptest::BadLists bad = {})
{
    return skiptest::MakeCase(std::move(name), id, g, g.dev_blocks, std::move(bad));
}

// Random bad blocks, ascending, on every lane: exactly B on `fullLane`, up
// to B on the others.
inline skiptest::BadLists RandomLanes(unsigned seed, const Geometry& g, int fullLane)
{
    std::mt19937 rng(seed);
    skiptest::BadLists bad;
    for (int lane = 0; lane < 4; ++lane) {
        const std::uint32_t n =
            lane == fullLane ? g.blk_bad_max : static_cast<std::uint32_t>(rng() % (g.blk_bad_max + 1));
        bad[lane] = skiptest::Sorted(schemetest::RandomBlocks(rng, 1, g.dev_blocks, n));
    }
    return bad;
}

// "Bad Block Marker Offset" at construction: accepted with this mark
// offset, or refused (error 553) by `unit`.
struct MarkOffsetRow {
    const char* name;
    Geometry geo;
    unsigned long value;
    int error;
    std::uint32_t offset;
};

inline void ExpectMarkOffset(unsigned long id, const std::string& unit, const MarkOffsetRow& row)
{
    SchemeCase c = WholeImage(id, row.name, row.geo);
    c.settings.push_back({"Bad Block Marker Offset", row.value});
    SchemeHarness h(c);
    const Outcome e = OutcomeOf([&] { h.Construct(); });
    EXPECT_EQ(e.code, row.error) << row.name;
    if (row.error) {
        EXPECT_EQ(e.text, "Invalid setting for \"BB Marker Offset\"") << row.name;
        EXPECT_EQ(e.file, unit) << row.name;
    } else {
        EXPECT_EQ(h.Scheme()->GetBadBlockMarkOffset(), row.offset) << row.name;
    }
    schemetest::ExpectClean(h);
}

// A table or host Initialize takes or refuses: the error (0 none) and its
// text; a refusal is named after `unit`.
struct TableRow {
    const char* name;
    Geometry geo;
    std::uint32_t signature;
    Records records;
    std::size_t workArea;        // 0: five copies
    std::uint32_t imageBlocks;   // 0: the whole device
    int code;
    const char* text;
};

template <class After>
void ExpectTableOutcome(unsigned long id, const std::string& unit, const Shape& s, const TableRow& row, After&& after)
{
    SchemeCase c = WholeImage(id, row.name, row.geo);
    if (row.imageBlocks) c.imageBlocks = row.imageBlocks;
    SchemeHarness h(c);
    // An image short of block N - 4: the host delivers no table bytes.
    if (row.imageBlocks)
        h.Host().SetWorkSpaceSize(5u * s.tablePages * row.geo.PageBytes());
    else
        PrepareTable(h, s, row.records, row.signature, row.workArea);
    h.Construct();
    const Outcome e = OutcomeOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, row.code) << row.name;
    EXPECT_EQ(e.text, row.text) << row.name;
    if (row.code) {
        EXPECT_EQ(e.file, unit) << row.name;
    }
    after(h);
    schemetest::ExpectClean(h);
}

}  // namespace imxboot
