// Independent statements of the ZelFS layouts for their tests: the map
// table byte by byte, the 3-byte Hamming code and the spare code by direct
// bit loops, and the entries each layout must give a lane, worked out from
// its bad-block list alone.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace zelfstest {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kFree = 0x00FFFFFF;
constexpr std::uint32_t kMap = 0x00FFFFFC;
constexpr std::uint32_t kBad = 0x00FFFFF9;

inline void PutLe32At(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

// A page of `pageBytes` 0xFF bytes whose first 512 hold the table: 0E C7
// B3 5D, the two header words, 120 entries (FF FF FF FF past `entries`),
// sixteen 00 bytes and the sum of the words before it.
inline Bytes MapTablePage(std::size_t pageBytes, std::uint32_t word1, std::uint32_t word2,
                          const std::vector<std::uint32_t>& entries)
{
    Bytes p(pageBytes, 0xFF);
    p[0] = 0x0E;
    p[1] = 0xC7;
    p[2] = 0xB3;
    p[3] = 0x5D;
    PutLe32At(p, 4, word1);
    PutLe32At(p, 8, word2);
    for (std::size_t e = 0; e < 120; ++e) PutLe32At(p, 12 + 4 * e, e < entries.size() ? entries[e] : 0xFFFFFFFFu);
    std::fill(p.begin() + 492, p.begin() + 508, 0x00);
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < 508; at += 4)
        sum += p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint64_t>(p[at + 3]) << 24);
    PutLe32At(p, 508, static_cast<std::uint32_t>(sum));
    return p;
}

// The 24-bit code of 512 bytes: bit address A = 8 x byte + bit, pair j
// from address bit (first + j) mod 12, complemented P0 at bit 2j and P1 at
// bit 2j + 1, low byte first.
inline Bytes WordCode(const std::uint8_t* d, unsigned first)
{
    std::uint32_t v = 0;
    for (unsigned j = 0; j < 12; ++j) {
        const unsigned a = (first + j) % 12;
        unsigned p0 = 0, p1 = 0;
        for (unsigned i = 0; i < 512; ++i)
            for (unsigned k = 0; k < 8; ++k) (((8 * i + k) >> a) & 1u ? p1 : p0) ^= (d[i] >> k) & 1u;
        v |= ((p0 ^ 1u) << (2 * j)) | ((p1 ^ 1u) << (2 * j + 1));
    }
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

inline void Swap16(Bytes& page)
{
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
}

inline bool Listed(const std::vector<std::uint32_t>& bad, std::int64_t b)
{
    return std::find(bad.begin(), bad.end(), b) != bad.end();
}

// What a lane's device must hold: its map blocks, the replacement of each
// replaced bad block and the entries of the reserved area from its start.
struct Reserve {
    std::vector<std::uint32_t> mapBlocks;
    std::map<std::uint32_t, std::uint32_t> replacement;
    std::vector<std::uint32_t> entries;
};

// The map-block layout on n blocks with maximum m: the reserve R = n - m -
// 2 .. n - 1; map blocks the two lowest good ones of it; each bad block
// below R in ascending order on the next good block from the top down.
inline Reserve WkReserve(std::uint32_t n, std::uint32_t m, std::vector<std::uint32_t> bad)
{
    std::sort(bad.begin(), bad.end());
    const std::uint32_t r = n - m - 2;
    Reserve out;
    out.entries.assign(m + 2, kFree);
    for (std::uint32_t b = r; out.mapBlocks.size() < 2; ++b)
        if (!Listed(bad, b)) out.mapBlocks.push_back(b);
    for (std::uint32_t b : out.mapBlocks) out.entries[b - r] = kMap;
    std::int64_t next = n - 1;
    for (std::uint32_t b : bad) {
        if (b >= r) {
            out.entries[b - r] = kBad;
            continue;
        }
        while (Listed(bad, next)) --next;
        out.replacement[b] = static_cast<std::uint32_t>(next);
        out.entries[static_cast<std::size_t>(next - r)] = b;
        --next;
    }
    return out;
}

// The ZelFS system layout on n blocks, e = m + v entries from n - e: map
// blocks the first v good blocks from there; each bad user block (8 and
// up, below the reserve) in ascending order on the next good block from
// the top down that is not a map block; every bad reserved block bad.
inline Reserve AdiReserve(std::uint32_t n, std::uint32_t m, std::uint32_t v, std::vector<std::uint32_t> bad)
{
    std::sort(bad.begin(), bad.end());
    const std::uint32_t e = m + v;
    const std::uint32_t start = n - e;
    Reserve out;
    out.entries.assign(e, kFree);
    for (std::uint32_t b = start; out.mapBlocks.size() < v; ++b)
        if (!Listed(bad, b)) out.mapBlocks.push_back(b);
    for (std::uint32_t b : out.mapBlocks) out.entries[b - start] = kMap;
    std::int64_t next = n - 1;
    for (std::uint32_t b : bad) {
        if (b < 8) continue;
        if (b >= start) {
            out.entries[b - start] = kBad;
            continue;
        }
        while (Listed(bad, next) || Listed(out.mapBlocks, next)) --next;
        out.replacement[b] = static_cast<std::uint32_t>(next);
        out.entries[static_cast<std::size_t>(next - start)] = b;
        --next;
    }
    return out;
}

}  // namespace zelfstest
