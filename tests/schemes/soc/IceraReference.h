// The Icera codes and pages written from their definitions, one bit or
// field at a time, for the code and layout tests: the header checksum, the
// 2-byte chunk code, the 52-bit register and the coding of a page.
#pragma once
#include <cstdint>
#include <vector>

namespace iceratest {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned long kIcera = 0x98;
constexpr unsigned long kIcera4 = 0xF0;

inline std::uint32_t ReferenceChecksum(const std::uint8_t* d, std::size_t n)
{
    std::uint64_t s = 0;
    for (std::size_t i = 0; i + 4 <= n; i += 4) s += d[i + 1] * 65536u + d[i] * 256u + d[i + 2];
    std::uint32_t v = static_cast<std::uint32_t>(s);
    while (v > 0xFFFF) v = (v & 0xFFFF) | (v >> 16);
    return ~v;
}

inline std::uint16_t ReferenceChunkCode(const std::uint8_t* d, std::size_t n)
{
    unsigned x = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= d[i];
        int ones = 0;
        for (int k = 0; k < 8; ++k) ones += (d[i] >> k) & 1;
        if (ones % 2) b ^= static_cast<unsigned>(i);
    }
    auto X = [x](int k) { return (x >> k) & 1u; };
    unsigned c = X(0) ^ X(1) ^ X(5) ^ X(6) ^ X(7);
    c |= (X(1) ^ X(3) ^ X(4) ^ X(7)) << 1;
    c |= (X(0) ^ X(1) ^ X(2) ^ X(4) ^ X(6)) << 2;
    c |= (X(0) ^ X(2) ^ X(3) ^ X(5)) << 3;
    return static_cast<std::uint16_t>(c | (b << 4));
}

// The register exactly as the boot loader describes it, one bit at a time.
inline std::uint64_t SerialRegister(const std::uint8_t* d, std::size_t n)
{
    std::uint64_t r = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 8; ++k) {
            const unsigned f = static_cast<unsigned>(r & 1u) ^ ((d[i] >> k) & 1u);
            r >>= 1;
            if (f) r ^= 0x974798D860000ull;
        }
    return r;
}

inline void PutLe(std::uint8_t* at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Codes every 528-byte chunk of a page's little-endian image in order: the
// 2-byte code (its two bytes zeroed first) or the 52-bit parity (the last
// chunk 520 bytes) at spare bytes 8 + 16j.
inline void CodeChunks(Bytes& page, std::uint32_t mainBytes, bool parity52)
{
    const std::size_t n = page.size() / 528;
    for (std::size_t j = 0; j < n; ++j) {
        std::uint8_t* at = page.data() + mainBytes + 8 + 16 * j;
        if (parity52) {
            const std::uint64_t r = SerialRegister(page.data() + 528 * j, j + 1 == n ? 520 : 528);
            PutLe(at, r & 0xFFFFFFFFu, 4);
            PutLe(at + 4, r >> 32, 4);
        } else {
            at[0] = at[1] = 0;
            PutLe(at, ReferenceChunkCode(page.data() + 528 * j, 528), 2);
        }
    }
}

// A little-endian page image in a 16-bit device's order: each pair swapped.
inline Bytes DeviceOrder(Bytes page, bool bus16)
{
    if (bus16)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}

}  // namespace iceratest
