// Bit-serial reference of the Monahans 6-byte ECC, written from its
// definition: words by width, halves, bit addresses, parity bit numbers.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace monahansref {

inline std::array<unsigned char, 6> Reference(const std::vector<std::uint8_t>& d, unsigned width)
{
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned w = width == 1 ? d[2 * i] | d[2 * i + 1] << 8 : d[2 * i] << 8 | d[2 * i + 1];
        for (unsigned p = 0; p < 16; ++p) {
            if (!((w >> p) & 1)) continue;
            const unsigned h = p % 2, address = p / 2 + 8 * i;
            for (unsigned a = 0; a < 11; ++a) {
                const unsigned n = ((address >> a) & 1) ? 22 + 2 * a + h : 2 * a + h;
                bits ^= 1ull << n;
            }
        }
    }
    std::array<unsigned char, 6> e{};
    for (unsigned k = 0; k < 6; ++k) e[k] = static_cast<unsigned char>(bits >> (8 * k));
    return e;
}

}  // namespace monahansref
