// A bit-serial register of the 53-bit sector parity over a generator built
// independently of the encoder: (x + 1) times the t = 4 BCH generator over
// GF(2^13) with x^13 + x^4 + x^3 + x + 1. Shared by the code and scheme
// tests.
#pragma once
#include <cstdint>
#include <vector>

#include "Bch.h"

namespace codetest {

inline std::vector<std::uint8_t> ReferenceParity53(const std::uint8_t* d, std::size_t n)
{
    static const std::uint64_t low = [] {
        const codes::Gf2Poly g = *codes::BchGenerator(13, 0x201B, 4) * codes::Gf2Poly::FromBits(0x3);
        std::uint64_t v = 0;  // g without its x^53 term
        for (unsigned i = 0; i < 53; ++i)
            if (g.Coefficient(i)) v |= std::uint64_t{1} << i;
        return v;
    }();
    const std::uint64_t mask = (std::uint64_t{1} << 53) - 1;
    std::uint64_t reg = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 7; k >= 0; --k) {
            const bool fb = (((reg >> 52) & 1u) != 0) != (((d[i] >> k) & 1u) != 0);
            reg = (reg << 1) & mask;
            if (fb) reg ^= low;
        }
    const std::uint64_t top = reg << 11;  // 53 bits at the top of 64
    std::vector<std::uint8_t> p(7);
    for (unsigned i = 0; i < 7; ++i) p[i] = static_cast<std::uint8_t>(top >> (56 - 8 * i));
    return p;
}

}  // namespace codetest
