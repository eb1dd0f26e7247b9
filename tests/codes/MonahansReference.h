// References of the Monahans spare-area codes and the boot-ROM BCH code,
// written from the codes' definitions (a per-bit loop over the 6-byte
// code's addresses, line/column sums for the 256-byte code, long division
// by a generator built from the BCH code's roots); shared by the code
// tests and the scheme tests.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "BchReference.h"

namespace codetest::monahansref {

using Bytes = std::vector<std::uint8_t>;
using codetest::bchref::Bits;

inline Bytes RefMonahans6(const std::uint8_t* d, unsigned width)
{
    std::array<int, 44> par{};
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned w = width == 2 ? (d[2 * i] << 8 | d[2 * i + 1]) : (d[2 * i] | d[2 * i + 1] << 8);
        for (unsigned p = 0; p < 16; ++p) {
            if (!((w >> p) & 1u)) continue;
            const unsigned h = p % 2;
            const unsigned addr = p / 2 + 8 * i;
            for (unsigned a = 0; a < 11; ++a) {
                if ((addr >> a) & 1u)
                    par[22 + 2 * a + h] ^= 1;
                else
                    par[2 * a + h] ^= 1;
            }
        }
    }
    Bytes e(6, 0);
    for (unsigned n = 0; n < 44; ++n) e[n / 8] |= static_cast<std::uint8_t>(par[n] << (n % 8));
    return e;
}

// NOT(A7 B7 ... A4 B4), NOT(A3 B3 ... A0 B0), NOT(E2 F2 E1 F1 E0 F0 0 0).
inline std::array<std::uint8_t, 3> Pack256(unsigned A, unsigned B, unsigned E, unsigned F)
{
    std::array<std::uint8_t, 3> r{};
    for (int k = 7; k >= 0; --k) {
        const unsigned byte = k >= 4 ? 0 : 1;
        const unsigned pos = 2 * (k % 4);
        r[byte] |= static_cast<std::uint8_t>(((A >> k) & 1u) << (pos + 1) | ((B >> k) & 1u) << pos);
    }
    for (unsigned q = 0; q < 3; ++q)
        r[2] |= static_cast<std::uint8_t>(((E >> q) & 1u) << (2 * q + 3) | ((F >> q) & 1u) << (2 * q + 2));
    for (auto& b : r) b = static_cast<std::uint8_t>(~b);
    return r;
}

inline std::array<std::uint8_t, 3> Ref256(const std::uint8_t* d)
{
    unsigned A = 0, B = 0, E = 0, F = 0, C = 0;
    for (unsigned i = 0; i < 256; ++i) {
        int ones = 0;
        for (unsigned k = 0; k < 8; ++k) ones += (d[i] >> k) & 1;
        if (ones % 2) {
            A ^= i;
            B ^= 255 - i;
        }
        C ^= d[i];
    }
    for (unsigned m = 0; m < 8; ++m)
        if ((C >> m) & 1u) {
            E ^= m;
            F ^= 7 - m;
        }
    return Pack256(A, B, E, F);
}

// Compute256's reference over the 256 bytes of a half with its byte pairs
// exchanged, for both halves of a sector.
inline Bytes RefTwoThree(const std::uint8_t* sector)
{
    std::array<std::uint8_t, 512> s{};
    for (unsigned k = 0; k < 512; k += 2) {
        s[k] = sector[k + 1];
        s[k + 1] = sector[k];
    }
    const auto lo = Ref256(s.data());
    const auto hi = Ref256(s.data() + 256);
    return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
}

// The generator as the product of (x + alpha^r) over the roots alpha^r,
// r in the 2-cyclotomic cosets of 1 ... 32 modulo 2^15 - 1, worked in
// GF(2^15) with x^15 + x + 1; its coefficients must come out 0 or 1.
inline Bits BootRomGenerator()
{
    constexpr unsigned kN = 32767;
    std::vector<unsigned> exp(kN), log(kN + 1, 0);
    unsigned v = 1;
    for (unsigned i = 0; i < kN; ++i) {
        exp[i] = v;
        log[v] = i;
        v <<= 1;
        if (v & 0x8000u) v ^= 0x8003u;
    }
    auto mul = [&](unsigned a, unsigned b) { return a && b ? exp[(log[a] + log[b]) % kN] : 0u; };
    std::vector<bool> root(kN, false);
    for (unsigned s = 1; s <= 32; ++s)
        for (unsigned m = 0, r = s; m < 15; ++m, r = (r * 2) % kN) root[r] = true;
    std::vector<unsigned> g{1};   // index = degree
    for (unsigned r = 0; r < kN; ++r) {
        if (!root[r]) continue;
        std::vector<unsigned> next(g.size() + 1, 0);
        for (std::size_t k = 0; k < g.size(); ++k) {
            next[k + 1] ^= g[k];
            next[k] ^= mul(g[k], exp[r]);
        }
        g = std::move(next);
    }
    Bits bits;
    for (unsigned c : g) {
        EXPECT_LE(c, 1u) << "coefficient outside GF(2)";
        bits.push_back(c == 1 ? 1 : 0);
    }
    return bits;
}

inline const Bits& Generator()
{
    static const Bits g = BootRomGenerator();
    return g;
}

// ecc[j] bit 7 - m = coefficient of x^(8j + m).
inline Bytes PackBootRom(const Bits& rem)
{
    Bytes out(30, 0);
    for (std::size_t n = 0; n < 240; ++n)
        if (rem[n]) out[n / 8] |= static_cast<std::uint8_t>(0x80u >> (n % 8));
    return out;
}

inline Bytes RefBootRom(const Bytes& d)
{
    // Byte 0 bit 0 is the highest coefficient: least significant bit first.
    return PackBootRom(codetest::bchref::Parity(codetest::bchref::LsbFirstBits(d), Generator()));
}

}  // namespace codetest::monahansref
