#include "MonahansEcc.h"

#include <array>
#include <cstdint>

#include "Hamming.h"

namespace {

constexpr unsigned kSectorBytes = 512;
constexpr unsigned kWords = kSectorBytes / 2;
constexpr unsigned kAddressBits = 11;   // 3 bits of pair index, 8 of word index

// Bits 0, 2, 4, 6 (shift 0) or 1, 3, 5, 7 (shift 1) of b packed into 4 bits.
constexpr std::uint8_t Squeeze(std::uint8_t b, unsigned shift)
{
    unsigned v = 0;
    for (unsigned q = 0; q < 4; ++q) v |= ((b >> (2 * q + shift)) & 1u) << q;
    return static_cast<std::uint8_t>(v);
}

constexpr std::array<std::array<std::uint8_t, 256>, 2> kSqueeze = [] {
    std::array<std::array<std::uint8_t, 256>, 2> t{};
    for (unsigned v = 0; v < 256; ++v) {
        t[0][v] = Squeeze(static_cast<std::uint8_t>(v), 0);
        t[1][v] = Squeeze(static_cast<std::uint8_t>(v), 1);
    }
    return t;
}();

}  // namespace

int ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char width)
{
    // Each half becomes a 256-byte string whose byte i holds word i's bits
    // of that half in order: bit q of byte i then has address 8i + q, the
    // plain byte addressing of the line/column pass.
    const unsigned lowAt = width == 2 ? 1 : 0;
    std::array<std::array<std::uint8_t, kWords>, 2> half;
    for (unsigned i = 0; i < kWords; ++i) {
        const std::uint8_t lo = data[2 * i + lowAt];
        const std::uint8_t hi = data[2 * i + (1 - lowAt)];
        for (unsigned h = 0; h < 2; ++h)
            half[h][i] = static_cast<std::uint8_t>(kSqueeze[h][lo] | kSqueeze[h][hi] << 4);
    }
    std::uint64_t v = 0;
    for (unsigned h = 0; h < 2; ++h) {
        const codes::LineColumnParity p = codes::ComputeLineColumnParity(half[h], codes::HammingMap::Bytes);
        for (unsigned a = 0; a < kAddressBits; ++a) {
            v |= static_cast<std::uint64_t>(p.P0(a)) << (2 * a + h);
            v |= static_cast<std::uint64_t>(p.P1(a)) << (2 * kAddressBits + 2 * a + h);
        }
    }
    for (unsigned k = 0; k < 6; ++k) ecc[k] = static_cast<unsigned char>(v >> (8 * k));
    return 0;
}

void Compute256(const unsigned char* data, unsigned char* ecc)
{
    SmartMediaEcc21(data, &ecc[0], &ecc[1], &ecc[2]);
}

void ECC_Monahans_2_3BByte(const unsigned char* data, unsigned char* ecc)
{
    constexpr unsigned kHalf = kSectorBytes / 2;
    std::array<unsigned char, kHalf> swapped;
    for (unsigned h = 0; h < 2; ++h) {
        const unsigned char* src = data + kHalf * h;
        for (unsigned k = 0; k < kHalf; k += 2) {
            swapped[k] = src[k + 1];
            swapped[k + 1] = src[k];
        }
        Compute256(swapped.data(), ecc + 3 * h);
    }
}
