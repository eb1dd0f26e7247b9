// Bit-serial CRC references, one message bit at a time, shared by the
// tests and the bench.
#pragma once
#include <cstdint>
#include <vector>

#include "Crc.h"

namespace codetest::crcref {

using Bytes = std::vector<std::uint8_t>;

// The textbook shift register, one message bit at a time.
inline std::uint32_t RefCrc(const codes::CrcParams& p, const Bytes& d)
{
    const std::uint32_t top = 1u << (p.width - 1);
    const std::uint32_t mask = p.width == 32 ? 0xFFFFFFFFu : (1u << p.width) - 1;
    std::uint32_t r = p.init & mask;
    for (std::uint8_t byte : d)
        for (int i = 0; i < 8; ++i) {
            const int bit = p.reflected ? (byte >> i) & 1 : (byte >> (7 - i)) & 1;
            const bool fb = ((r & top) != 0) != (bit != 0);
            r = (r << 1) & mask;
            if (fb) r ^= p.poly & mask;
        }
    if (p.reflected) {
        std::uint32_t x = 0;
        for (unsigned i = 0; i < p.width; ++i)
            if ((r >> i) & 1u) x |= 1u << (p.width - 1 - i);
        r = x;
    }
    return (r ^ p.xorOut) & mask;
}

// The register preset with the complement of the first word and fed the
// remaining bits one at a time, no zero bits appended.
inline std::uint32_t RefPresetFirstWord(const Bytes& d)
{
    std::uint32_t r = ~(std::uint32_t{d[0]} << 24 | std::uint32_t{d[1]} << 16 | std::uint32_t{d[2]} << 8 | d[3]);
    for (std::size_t i = 4; i < d.size(); ++i)
        for (int b = 7; b >= 0; --b) {
            const bool top = (r & 0x80000000u) != 0;
            r = (r << 1) | ((d[i] >> b) & 1u);
            if (top) r ^= 0x04C11DB7u;
        }
    return ~r;
}

}  // namespace codetest::crcref
