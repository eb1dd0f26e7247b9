// The image header of "VELDO UBI Style", written out from its format for
// the scheme's tests and its conformance row.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "SchemeHarness.h"

namespace remaptest {

// The image sequence number the tests put at byte 24 of page 0 of each
// partition's first image block.
inline constexpr std::array<std::uint8_t, 4> kSeq = {0x11, 0x22, 0x33, 0x44};

struct VeldoPart {
    std::uint32_t lstart, lsize, pstart, psize;
    bool ubi;
};

// Writes a header of `count` partitions (the table `parts`, little-endian)
// over the first `headerBytes` bytes of img, the rest of them 0x00; on a
// 16-bit bus the host delivers its bytes swapped in pairs.
inline void WriteVeldoHeader(std::vector<std::uint8_t>& img, std::size_t headerBytes,
                             const std::vector<VeldoPart>& parts, std::uint32_t count, std::uint32_t wordBits)
{
    std::fill(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(headerBytes), 0x00);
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
    if (wordBits == 16)
        for (std::size_t i = 0; i + 1 < 768; i += 2) std::swap(img[i], img[i + 1]);
}

// Block 0 of the harness's image becomes such a header.
inline void SetVeldoHeader(schemetest::SchemeHarness& h, const std::vector<VeldoPart>& parts, std::uint32_t count)
{
    const schemetest::Geometry& g = h.Case().geo;
    const std::size_t block = static_cast<std::size_t>(g.BlockBytes());
    std::vector<std::uint8_t> img = h.Host().Image();
    img.resize(std::max<std::size_t>(img.size(), block * h.Case().imageBlocks), 0xFF);
    WriteVeldoHeader(img, block, parts, count, g.word_bits);
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
}

// The BCH-4 code as a plain division register of 56 bits (generator
// 0x1B98B3A06375B75, x^56 .. x^0), message bits from the highest degree
// down: the 7 code bytes of a 512-byte sector followed by nine 0xFF bytes.
inline constexpr std::uint64_t kBch4Generator = 0x1B98B3A06375B75ull;

inline std::vector<std::uint8_t> ReferenceBch4(const std::vector<std::uint8_t>& message)
{
    std::uint64_t reg = 0;
    for (std::uint8_t byte : message)
        for (int b = 7; b >= 0; --b) {
            // Kept in integers: a bool form of this step came out wrong
            // from the compiler at -O2.
            const std::uint64_t fb = (static_cast<std::uint64_t>(byte >> b) ^ (reg >> 55)) & 1u;
            reg = (reg << 1) & ((1ull << 56) - 1);
            if (fb) reg ^= kBch4Generator & ((1ull << 56) - 1);
        }
    std::vector<std::uint8_t> out(7);
    for (int i = 0; i < 7; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(reg >> (48 - 8 * i));
    return out;
}

inline std::vector<std::uint8_t> ReferenceSectorCode(const std::uint8_t* sector)
{
    std::vector<std::uint8_t> m(sector, sector + 512);
    m.insert(m.end(), 9, 0xFF);
    return ReferenceBch4(m);
}

// Bit-serial CRC-32, reflected, start all ones, no final inversion.
inline std::uint32_t UbiCrc(const std::uint8_t* d, std::size_t n)
{
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            const bool fb = ((r ^ (d[i] >> b)) & 1u) != 0;
            r >>= 1;
            if (fb) r ^= 0xEDB88320u;
        }
    return r;
}

// The header page as the device must hold it, written out from the format.
inline std::vector<std::uint8_t> HeaderPage(const schemetest::Geometry& g)
{
    const std::uint32_t main = g.page_words * g.WordBytes();
    std::vector<std::uint8_t> page(g.PageBytes(), 0xFF);
    const std::vector<std::uint8_t> head = {0x23, 0x49, 0x42, 0x55, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0,
                        0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, kSeq[0], kSeq[1], kSeq[2], kSeq[3]};
    std::fill_n(page.begin(), 64, 0x00);
    std::copy(head.begin(), head.end(), page.begin());
    // The CRC runs over the header in UBI order (words reversed back).
    std::vector<std::uint8_t> ubi(60);
    for (std::size_t i = 0; i < 60; ++i) ubi[i] = page[(i & ~3u) + 3 - (i & 3u)];
    const std::uint32_t crc = UbiCrc(ubi.data(), ubi.size());
    for (int i = 0; i < 4; ++i) page[60 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    for (std::uint32_t s = 0; s * 512 < main; ++s) {
        const std::vector<std::uint8_t> code = ReferenceSectorCode(page.data() + 512 * s);
        std::copy(code.begin(), code.end(), page.begin() + main + 16 * s + 9);
    }
    if (g.word_bits == 16)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}

}  // namespace remaptest
