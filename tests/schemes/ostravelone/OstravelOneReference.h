// Independent statements of the OstravelOne list page: its CRC bit by bit
// and the whole page from a lane's bad blocks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "TableTestUtil.h"

namespace ostravelref {

using tabletest::Bytes;

// Bit-serial statement of the list page's CRC: the register starts as the
// complement of the first four bytes (big-endian), each further bit is
// shifted in from the bottom and the polynomial 0x04C11DB7 folded in when
// a one falls out of the top; the result is complemented.
inline std::uint32_t RefCrc(const std::uint8_t* d, std::size_t n)
{
    std::uint32_t r = ~(static_cast<std::uint32_t>(d[0]) << 24 | static_cast<std::uint32_t>(d[1]) << 16 |
                        static_cast<std::uint32_t>(d[2]) << 8 | d[3]);
    for (std::size_t i = 4; i < n; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (r & 0x80000000u) != 0;
            r = (r << 1) | ((d[i] >> bit) & 1u);
            if (top) r ^= 0x04C11DB7u;
        }
    return ~r;
}

// The list page of a lane as the format describes it.
inline Bytes ExpectedListPage(std::uint32_t main, std::uint32_t pageBytes, std::vector<std::uint32_t> bad)
{
    std::sort(bad.begin(), bad.end());
    Bytes page(pageBytes, 0xFF);
    const Bytes head = {0xCE, 0xFA, 0xAD, 0xBA};
    std::copy(head.begin(), head.end(), page.begin());
    tabletest::SetLe32(page, 4, static_cast<std::uint32_t>(bad.size()));
    for (std::size_t k = 0; k < bad.size(); ++k) tabletest::SetLe32(page, 8 + 4 * k, bad[k]);
    const Bytes tail = {0xAF, 0xDE, 0xFE, 0xCA};
    std::copy(tail.begin(), tail.end(), page.begin() + static_cast<std::ptrdiff_t>(8 + 4 * bad.size()));
    tabletest::SetLe32(page, main + (main == 2048 ? 1 : 0), RefCrc(page.data(), main));
    return page;
}

}  // namespace ostravelref
