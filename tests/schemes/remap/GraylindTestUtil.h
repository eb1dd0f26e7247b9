// What a Graylind device must hold, worked out here on its own: the check
// bytes of a sector by long division, the system block image from its
// layout table and block 0's pages built from it.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "RsReference.h"

namespace graylindtest {

using Bytes = std::vector<std::uint8_t>;
using codetest::rsref::kF10;
using codetest::rsref::Poly;

// g(x) with the listed coefficients after the leading 1, highest first;
// entry i = coefficient of x^i.
inline Poly ListedGenerator()
{
    const std::uint32_t powers[6] = {966, 303, 603, 308, 976, 15};   // x^5 ... x^0
    Poly g(7, 0);
    for (int k = 0; k < 6; ++k) g[static_cast<std::size_t>(5 - k)] = kF10.Pow(powers[k]);
    g[6] = 1;
    return g;
}

// The 8 check bytes of 520 data bytes (in their stored order), bit by bit.
inline Bytes ReferenceChecks(const std::uint8_t* data)
{
    std::vector<std::uint32_t> msg;
    for (std::size_t k = 0; k < 130; ++k)
        for (int j = 3; j >= 0; --j) {
            const std::uint8_t b = data[4 * k + static_cast<std::size_t>(j)];
            std::uint32_t s = 0;
            for (int bit = 0; bit < 8; ++bit)
                if ((b >> bit) & 1) s |= 1u << (9 - bit);
            msg.push_back(s);
        }
    const Poly rem = codetest::rsref::Remainder(kF10, msg, ListedGenerator());   // rem[i]: x^i
    std::vector<int> bits(4, 0);
    for (int k = 0; k < 6; ++k)   // r0, the x^5 coefficient, first
        for (int bit = 0; bit < 10; ++bit) bits.push_back((rem[static_cast<std::size_t>(5 - k)] >> bit) & 1);
    Bytes out(8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
    return out;
}

inline Bytes ReferenceChecks(const Bytes& data) { return ReferenceChecks(data.data()); }

// The 16 KB system block with each drive's listed bad blocks.
inline Bytes SystemImage(const std::array<std::vector<std::uint32_t>, 3>& drives)
{
    Bytes s(16384, 0xFF);
    auto text = [&](std::size_t at, const char* t, std::size_t n) { std::memcpy(s.data() + at, t, n); };
    auto le = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    text(0, "OKNFS_SYS_FAT_100S", 19);
    text(15872, "OKNFS_SYS_FAT_100S", 19);
    const std::uint32_t params[][4] = {
        {512, 3, 13, 11}, {528, 65537, 16, 6128}, {692, 65537, 6144, 10240}, {856, 65537, 16384, 16384}};
    for (const auto& p : params)
        for (int k = 0; k < 3; ++k) le(p[0] + 4u * static_cast<std::uint32_t>(k), p[1 + k]);
    for (std::size_t d = 0; d < 3; ++d) {
        text(2560 + 2048 * d, "OKNFS1S0", 8);
        text(4600 + 2048 * d, "OKNFS1S0", 8);
        le(2568 + 2048 * d, static_cast<std::uint32_t>(drives[d].size()));
        for (std::size_t k = 0; k < drives[d].size(); ++k) le(2572 + 2048 * d + 4 * k, drives[d][k] * 16);
    }
    return s;
}

// Block 0's page i as the device holds it (pageBytes long, 0xFF past the
// 2112 bytes of the four coded sectors).
inline Bytes SystemPage(const Bytes& sys, std::size_t i, std::size_t pageBytes)
{
    const std::uint8_t* img = sys.data() + 2048 * i;
    Bytes scratch(2112, 0xFF);
    for (std::size_t s = 0; s < 4; ++s) std::memcpy(scratch.data() + 528 * s, img + 512 * s, 512);
    if (i < 2) {
        std::memcpy(scratch.data() + 512, img + 2000, 4);
        std::memset(scratch.data() + 2048, 0xFF, 4);
    }
    Bytes out(pageBytes, 0xFF);
    for (std::size_t s = 0; s < 4; ++s) {
        const std::uint8_t* sector = scratch.data() + 528 * s;
        for (std::size_t j = 0; j < 520; ++j) out[528 * s + j] = sector[(j & ~std::size_t{3}) + 3 - (j & 3)];
        const Bytes checks = ReferenceChecks(sector);
        std::copy(checks.begin(), checks.end(), out.begin() + static_cast<std::ptrdiff_t>(528 * s + 520));
    }
    return out;
}

}  // namespace graylindtest
