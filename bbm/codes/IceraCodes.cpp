#include "IceraCodes.h"

#include <span>

#include "Bch.h"

namespace codes {

std::uint32_t CalculateChecksumI4(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t s = 0;
    for (std::size_t i = 0; i + 4 <= length; i += 4) {
        const std::uint8_t* g = data + i;
        s += (std::uint32_t{g[1]} << 16) + (std::uint32_t{g[0]} << 8) + g[2];
    }
    while (s >> 16) s = (s & 0xFFFFu) | (s >> 16);
    return ~s;
}

std::uint16_t mphalnand_ECCCalculate(const std::uint8_t* data, std::size_t length)
{
    unsigned x = 0;
    unsigned b = 0;
    for (std::size_t i = 0; i < length; ++i) {
        x ^= data[i];
        unsigned w = data[i];
        w ^= w >> 4;
        w ^= w >> 2;
        w ^= w >> 1;
        if (w & 1u) b ^= static_cast<unsigned>(i);
    }
    auto bit = [x](unsigned k) { return (x >> k) & 1u; };
    const unsigned low = (bit(0) ^ bit(1) ^ bit(5) ^ bit(6) ^ bit(7)) | (bit(1) ^ bit(3) ^ bit(4) ^ bit(7)) << 1 |
                         (bit(0) ^ bit(1) ^ bit(2) ^ bit(4) ^ bit(6)) << 2 | (bit(0) ^ bit(2) ^ bit(3) ^ bit(5)) << 3;
    return static_cast<std::uint16_t>(low | (b & 0x3FFu) << 4);
}

namespace {

// The generator the feedback stands for: bit 51 - i of the feedback is the
// coefficient of x^i, and x^52 leads.
constexpr std::uint64_t ReflectedGenerator()
{
    std::uint64_t g = 1ull << kIceraParityBits;
    for (unsigned i = 0; i < kIceraParityBits; ++i)
        if ((kIceraParityFeedback >> (kIceraParityBits - 1 - i)) & 1u) g |= 1ull << i;
    return g;
}

const BchEncoder& Encoder()
{
    static const BchEncoder enc = *BchEncoder::FromGenerator(Gf2Poly::FromBits(ReflectedGenerator()));
    return enc;
}

}  // namespace

void CalculateParity(const std::uint8_t* data, std::size_t length, std::uint32_t parity[2])
{
    // A right-shifting register fed bit 0 first is the division with its
    // bits reflected: register bit i holds the coefficient of x^(51 - i).
    BchEncoder::Remainder r(Encoder());
    r.PushLsbFirst(std::span<const std::uint8_t>(data, length));
    std::uint64_t reg = 0;
    for (unsigned i = 0; i < kIceraParityBits; ++i)
        if (r.Coefficient(kIceraParityBits - 1 - i)) reg |= 1ull << i;
    parity[0] = static_cast<std::uint32_t>(reg);
    parity[1] = static_cast<std::uint32_t>(reg >> 32);
}

}  // namespace codes
