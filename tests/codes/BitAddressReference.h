// Bit-serial references of the bit-address codes, shared by the tests and
// the bench.
#pragma once
#include <cstdint>
#include <vector>

namespace codetest::bitaddressref {

using Bytes = std::vector<std::uint8_t>;

inline int Parity(std::uint32_t v)
{
    int p = 0;
    for (; v; v >>= 1) p ^= static_cast<int>(v & 1u);
    return p;
}

inline std::uint16_t RefCode16(const Bytes& d)
{
    std::uint32_t code = 0;
    for (std::uint32_t k = 0; k < 2048; ++k)
        if ((d[k / 8] >> (k % 8)) & 1u)
            code ^= (k & 0x7FF) | (((k & 3u) ^ 3u) << 12) | static_cast<std::uint32_t>(1 ^ Parity(k >> 2)) << 15;
    return static_cast<std::uint16_t>(code);
}

inline std::uint32_t RefCode32(const Bytes& d)
{
    std::uint32_t code = 0;
    for (std::uint32_t k = 0; k < d.size() * 8; ++k)
        if ((d[k / 8] >> (k % 8)) & 1u) code ^= 0xFFFFu * (k + 1);  // the multiplicative form
    return code;
}

}  // namespace codetest::bitaddressref
