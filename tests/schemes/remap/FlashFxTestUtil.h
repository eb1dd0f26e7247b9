// The FlashFX BMP page as the tests expect it, built from the format's
// description (fields with their parity bits counted here, the map from
// byte 32, the byte exchange of a 16-bit bus), and the case helpers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CrcReference.h"
#include "SchemeHarness.h"
#include "TableTestUtil.h"

namespace flashfxtest {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using tabletest::Bytes;

constexpr std::uint32_t kFree = 0xFFFFFFFF, kBad = 0x7FFFFFFE, kBmp = 0x7FFFFFFF, kRepl = 0x80000000;

// The bytes as a 16-bit bus holds them: every byte pair exchanged.
inline Bytes PairsExchanged(Bytes b)
{
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// `value` with bit `position` set or cleared so that it has odd parity.
inline std::uint32_t OddParity(std::uint32_t value, unsigned position)
{
    value &= ~(1u << position);
    return __builtin_popcount(value) % 2 == 0 ? value | 1u << position : value;
}

struct BmpFields {
    std::uint32_t userBlocks;   // before the parity bit
    std::uint32_t sizeField;
    std::uint32_t reserved;
};

// The page of the standard scheme on a geometry: N - R, the block size
// code of main bytes per block, R.
inline BmpFields StandardFields(const Geometry& g, std::uint32_t reserved)
{
    const std::uint32_t bytes = g.page_words * g.WordBytes() * g.pages_per_blk;
    std::uint32_t code = bytes;
    for (std::uint32_t c = 15; c <= 21; ++c)
        if (bytes == 1u << c) code = c;
    return {g.dev_blocks - reserved, code, reserved};
}

// One copy of the BMP page; `entries` the map entries not free.
inline Bytes BmpPage(const Geometry& g, const BmpFields& f, int copy, const std::map<std::uint32_t, std::uint32_t>& entries)
{
    const std::uint32_t main = g.page_words * g.WordBytes();
    Bytes p(g.PageBytes(), 0xFF);
    const std::uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    std::copy(sig, sig + 8, p.begin());
    const std::uint32_t blocks = OddParity(f.userBlocks, 31);
    const std::uint32_t size = OddParity(f.sizeField, 15) & 0xFFFF;
    const std::uint32_t reserved = OddParity(f.reserved & 0xFFFF, 15);
    tabletest::SetLe32(p, 8, blocks);
    tabletest::SetLe16(p, 12, size);
    tabletest::SetLe16(p, 14, copy == 0 ? 0x0000 : 0xFFFF);
    tabletest::SetLe32(p, 16, blocks);
    tabletest::SetLe16(p, 20, size);
    tabletest::SetLe16(p, 22, main <= 512 ? 512 : 2048);
    tabletest::SetLe16(p, 26, reserved);
    tabletest::SetLe16(p, 28, reserved);
    for (const auto& [k, v] : entries) tabletest::SetLe32(p, 32 + 4 * k, v);
    return g.word_bits == 16 ? PairsExchanged(std::move(p)) : p;
}

// The reserved blocks of the standard scheme: 24 in 1024.
inline std::uint32_t Reserved(const Geometry& g) { return g.dev_blocks * 24 / 1024; }

using Slots = std::map<std::uint32_t, std::uint32_t>;
constexpr std::uint32_t kFlag = 0x10000000;   // a header block's slot

// The header of a lane from the format's description.
inline Bytes HeaderBytes(const Geometry& g, std::uint32_t reserved, std::uint32_t serial, std::uint32_t recorded,
                  const Slots& slots)
{
    const std::uint32_t rab = reserved + 2, n = g.dev_blocks, main = g.page_words * g.WordBytes();
    Bytes h(48 + 4 * rab, 0xFF);
    const char magic[] = "dBBM5.00";
    std::copy(magic, magic + 8, h.begin());
    tabletest::SetLe32(h, 8, serial);
    tabletest::SetLe32(h, 12, 12);
    tabletest::SetLe16(h, 16, g.pages_per_blk);
    std::uint8_t code = 0;
    while ((1u << code) < main) ++code;
    h[18] = code;
    h[19] = 0;
    tabletest::SetLe16(h, 20, rab);
    tabletest::SetLe16(h, 22, 0);
    tabletest::SetLe32(h, 24, n - rab);
    tabletest::SetLe32(h, 28, rab);
    tabletest::SetLe32(h, 32, 1);
    tabletest::SetLe32(h, 36, recorded & 0xFFFFFF);
    for (int i = 39; i < 48; ++i) h[i] = 0;
    for (const auto& [k, v] : slots) tabletest::SetLe32(h, 44 + 4 * k, v);
    // CRC-32 (reflected, start and final complement), bit by bit.
    tabletest::SetLe32(h, 44, codetest::crcref::RefCrc(codes::kCrc32Ieee, h));
    return g.word_bits == 16 ? PairsExchanged(std::move(h)) : h;
}

inline SchemeCase Case(unsigned long id, std::string name, Geometry g, std::uint32_t imageBlocks,
                       std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF)
{
    return schemetest::MakeCase(std::move(name), id, g, imageBlocks, std::move(bad), lanes);
}

}  // namespace flashfxtest
