#include "MonahansEcc.h"

#include <cstdint>
#include <cstring>

#include "Hamming.h"

namespace {

constexpr unsigned kWords = 256;
constexpr unsigned kAddressBits = 11;
constexpr unsigned kP1First = 22;

// The 8 bits of half h of a 16-bit word, in address order.
std::uint8_t Half(std::uint16_t w, unsigned h)
{
    std::uint8_t v = 0;
    for (unsigned q = 0; q < 8; ++q) v |= static_cast<std::uint8_t>(((w >> (2 * q + h)) & 1u) << q);
    return v;
}

}  // namespace

int ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char width)
{
    // Each half as 256 bytes whose bit q of byte i has address q + 8i:
    // the plain byte-wise line/column parity.
    std::uint8_t halves[2][kWords];
    for (unsigned i = 0; i < kWords; ++i) {
        const std::uint16_t w = width == 2 ? static_cast<std::uint16_t>(data[2 * i] << 8 | data[2 * i + 1])
                                           : static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
        halves[0][i] = Half(w, 0);
        halves[1][i] = Half(w, 1);
    }
    std::uint64_t bits = 0;
    for (unsigned h = 0; h < 2; ++h) {
        const codes::LineColumnParity p = codes::ComputeLineColumnParity({halves[h], kWords}, codes::HammingMap::Bytes);
        for (unsigned a = 0; a < kAddressBits; ++a) {
            bits |= static_cast<std::uint64_t>(p.P0(a)) << (2 * a + h);
            bits |= static_cast<std::uint64_t>(p.P1(a)) << (kP1First + 2 * a + h);
        }
    }
    for (unsigned k = 0; k < 6; ++k) ecc[k] = static_cast<unsigned char>(bits >> (8 * k));
    return 0;
}
