#include "SpareGen.h"

#include <bit>

#include "PageBytes.h"

namespace codes {

namespace {

unsigned Parity(std::uint32_t x) { return static_cast<unsigned>(std::popcount(x)) & 1u; }

}  // namespace

void ECC_SpareGen(const std::uint8_t in[6], std::uint8_t out[3])
{
    const std::uint32_t w = GetLe32(in);
    const std::uint32_t low = w & 0xFFFF;
    const std::uint32_t high = w >> 16;
    const std::uint32_t h = low ^ high;
    static constexpr std::uint32_t kMasks[6] = {0x443F, 0x13C7, 0xE1D1, 0xEE60, 0x3E8A, 0x993C};
    unsigned b0 = 0xC0;
    for (unsigned i = 0; i < 6; ++i) b0 |= (Parity(h & kMasks[i]) ^ 1u) << i;
    const unsigned pw = Parity(w) ^ 1u;
    const unsigned b1 = 0xCC | pw | (pw << 1) | ((Parity(high) ^ 1u) << 4) | ((Parity(low) ^ 1u) << 5);
    unsigned zeros = 0;
    for (unsigned i = 0; i < 6; ++i) zeros += 8u - static_cast<unsigned>(std::popcount(static_cast<unsigned>(in[i])));
    out[0] = static_cast<std::uint8_t>(b0);
    out[1] = static_cast<std::uint8_t>(b1);
    out[2] = static_cast<std::uint8_t>(zeros);
}

}  // namespace codes
