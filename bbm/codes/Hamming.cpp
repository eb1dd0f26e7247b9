#include "Hamming.h"

#include <array>

namespace codes {

namespace {

constexpr std::array<std::uint8_t, 256> kParity = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned p = 0;
        for (unsigned b = 0; b < 8; ++b) p ^= (v >> b) & 1u;
        t[v] = static_cast<std::uint8_t>(p);
    }
    return t;
}();

// XOR of the indices (first + step * j -> j) of the odd-parity bytes, and
// the XOR of all those bytes.
void Fold(const std::uint8_t* data, std::size_t n, std::size_t first, std::size_t step,
          std::uint32_t& lineXor, std::uint8_t& columnXor)
{
    std::uint32_t acc = 0;
    std::uint8_t x = 0;
    std::uint32_t j = 0;
    for (std::size_t i = first; i < n; i += step, ++j) {
        const std::uint8_t b = data[i];
        x ^= b;
        acc ^= j & (0u - static_cast<std::uint32_t>(kParity[b]));
    }
    lineXor = acc;
    columnXor = x;
}

}  // namespace

bool ByteParity(std::uint8_t b)
{
    return kParity[b] != 0;
}

LineColumnParity ComputeLineColumnParity(std::span<const std::uint8_t> data, HammingMap map)
{
    std::uint32_t line = 0;
    std::uint8_t x = 0;
    std::uint32_t indexXor = 0;
    switch (map) {
    case HammingMap::Bytes: Fold(data.data(), data.size(), 0, 1, line, x); break;
    case HammingMap::Words16Be:
        Fold(data.data(), data.size(), 0, 1, line, x);
        indexXor = 1;
        break;
    case HammingMap::Words32Be:
        Fold(data.data(), data.size(), 0, 1, line, x);
        indexXor = 3;
        break;
    case HammingMap::EvenBytes: Fold(data.data(), data.size(), 0, 2, line, x); break;
    case HammingMap::OddBytes: Fold(data.data(), data.size(), 1, 2, line, x); break;
    }
    LineColumnParity p;
    p.total = kParity[x] != 0;
    // Mapping i -> i ^ c changes the XOR of the odd-parity indices by c
    // once per odd-parity byte, that is by c when their count is odd.
    if (p.total) line ^= indexXor;
    const std::uint32_t column = static_cast<std::uint32_t>(kParity[x & 0xAA]) |
                                 static_cast<std::uint32_t>(kParity[x & 0xCC]) << 1 |
                                 static_cast<std::uint32_t>(kParity[x & 0xF0]) << 2;
    p.odd = (line << 3) | column;
    return p;
}

std::uint32_t PackParityPairs(const LineColumnParity& p, std::initializer_list<unsigned> addressBits,
                              bool invert)
{
    std::uint32_t v = 0;
    unsigned m = 0;
    for (unsigned a : addressBits) {
        if (m >= 16) break;
        v |= static_cast<std::uint32_t>(p.P0(a)) << (2 * m);
        v |= static_cast<std::uint32_t>(p.P1(a)) << (2 * m + 1);
        ++m;
    }
    if (invert) v ^= (m >= 16) ? 0xFFFFFFFFu : ((1u << (2 * m)) - 1);
    return v;
}

void PutEcc3Pairs(const LineColumnParity& p, bool invert, std::uint8_t out[3])
{
    const std::uint32_t v = PackParityPairs(p, {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2}, invert);
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
}

}  // namespace codes

unsigned char ecc_gen[3];

using codes::HammingMap;

void EccGen3(const unsigned char* sector, bool complement)
{
    codes::PutEcc3Pairs(codes::ComputeLineColumnParity({sector, 512}, HammingMap::Bytes), complement, ecc_gen);
}

void make_ecc_512(unsigned char* sector)
{
    codes::PutEcc3Pairs(codes::ComputeLineColumnParity({sector, 512}, HammingMap::Words32Be), false, ecc_gen);
}

unsigned long make_ecc_512byte(const unsigned char* data)
{
    const auto p = codes::ComputeLineColumnParity({data, 512}, HammingMap::Bytes);
    return codes::PackParityPairs(p, {4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3}, true);
}

unsigned long make_ecc_3byte(const unsigned char* data)
{
    const auto p = codes::ComputeLineColumnParity({data, 3}, HammingMap::Bytes);
    return codes::PackParityPairs(p, {4, 0, 1, 2, 3}, true);
}

void parity_code(unsigned char b, int bits[9])
{
    int x = 0;
    for (int k = 0; k < 8; ++k) {
        bits[k] = (b >> k) & 1;
        x ^= bits[k];
    }
    bits[8] = x;
}

void SmartMediaEcc21(const unsigned char* data256, unsigned char* first, unsigned char* second,
                     unsigned char* third)
{
    const auto p = codes::ComputeLineColumnParity({data256, 256}, HammingMap::Bytes);
    const std::uint32_t v = codes::PackParityPairs(p, {3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2}, true);
    *second = static_cast<unsigned char>(v);
    *first = static_cast<unsigned char>(v >> 8);
    *third = static_cast<unsigned char>(((v >> 16) << 2) | 0x03);
}
