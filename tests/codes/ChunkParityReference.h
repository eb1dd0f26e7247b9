// Bit-serial reference of the 11-bit chunk line parities, straight from
// the address rule: data bit k of byte i has address A = 8i + k; bit u of
// the odd value XORs the bits whose A has bit u set, of the even value
// those whose A has it clear.
#pragma once
#include <cstdint>

namespace chunkref {

struct Parity11 {
    std::uint16_t odd = 0, even = 0;
};

inline Parity11 RefChunkParity(const std::uint8_t* chunk256)
{
    Parity11 r;
    for (unsigned a = 0; a < 2048; ++a) {
        const unsigned bit = (chunk256[a / 8] >> (a % 8)) & 1u;
        for (unsigned u = 0; u < 11; ++u) {
            if ((a >> u) & 1u)
                r.odd = static_cast<std::uint16_t>(r.odd ^ (bit << u));
            else
                r.even = static_cast<std::uint16_t>(r.even ^ (bit << u));
        }
    }
    return r;
}

}  // namespace chunkref
