// Independent statements of the HCC EFFS list page: its CRC and 32-bit
// code bit by bit, and the whole page from a lane's listed bad blocks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "TableTestUtil.h"

namespace hccref {

using tabletest::Bytes;

// The list CRC bit by bit: register 1, bits of each byte from bit 0.
inline std::uint32_t RefCrc(const std::uint8_t* d, std::size_t n)
{
    std::uint32_t r = 1;
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            const std::uint32_t bit = (d[i] >> b) & 1u;
            r = ((r ^ bit) & 1u) ? (r >> 1) ^ 0x84088000u : r >> 1;
        }
    return r;
}

// XOR of (k << 16) | (0xFFFF - k) over the set bits k.
inline std::uint32_t RefCode(const std::uint8_t* d, std::size_t n)
{
    std::uint32_t c = 0;
    for (std::uint32_t k = 0; k < 8 * n; ++k)
        if ((d[k / 8] >> (k % 8)) & 1u) c ^= (k << 16) | (0xFFFFu - k);
    return c;
}

inline Bytes ExpectedListPage(std::uint32_t pageBytes, const std::vector<std::uint32_t>& listed)
{
    Bytes p(pageBytes, 0xFF);
    const Bytes head = {0x42, 0x23, 0x1A, 0xBB};
    std::copy(head.begin(), head.end(), p.begin());
    const Bytes tail = {0x53, 0x74, 0x98, 0x78};
    std::copy(tail.begin(), tail.end(), p.begin() + 2056);
    tabletest::SetLe16(p, 8, static_cast<std::uint32_t>(listed.size()));
    for (std::size_t i = 0; i < listed.size(); ++i) tabletest::SetLe16(p, 10 + 2 * i, listed[i]);
    tabletest::SetLe32(p, 4, RefCrc(&p[8], 2040));
    tabletest::SetLe32(p, 2052, RefCode(p.data(), 2048));
    return p;
}

}  // namespace hccref
