// Bit-serial references of the line/column parity codes, each written from
// the definition of its code; shared by the tests and the bench.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Hamming.h"

namespace codetest::hammingref {

using Bytes = std::vector<std::uint8_t>;

inline bool Bit(const Bytes& d, std::size_t i, unsigned k)
{
    return ((d[i] >> k) & 1u) != 0;
}

// ---- Bit-serial references, each written from the definition of its code.

// EccGen3: byte parities, line parities LP0..LP17, column parities from the
// XOR of all bytes, packed as the three-byte table.
inline std::array<std::uint8_t, 3> RefEccGen3(const Bytes& d, bool complement)
{
    std::array<int, 18> lp{};
    int x[8] = {};
    for (std::size_t i = 0; i < 512; ++i) {
        int p = 0;
        for (unsigned k = 0; k < 8; ++k) {
            p ^= Bit(d, i, k);
            x[k] ^= Bit(d, i, k);
        }
        for (unsigned k = 0; k < 9; ++k) lp[2 * k + ((i >> k) & 1u)] ^= p;
    }
    const int cp0 = x[0] ^ x[2] ^ x[4] ^ x[6], cp1 = x[1] ^ x[3] ^ x[5] ^ x[7];
    const int cp2 = x[0] ^ x[1] ^ x[4] ^ x[5], cp3 = x[2] ^ x[3] ^ x[6] ^ x[7];
    const int cp4 = x[0] ^ x[1] ^ x[2] ^ x[3], cp5 = x[4] ^ x[5] ^ x[6] ^ x[7];
    std::array<std::uint8_t, 3> r{};
    for (unsigned b = 0; b < 8; ++b) r[0] |= lp[b] << b;
    for (unsigned b = 0; b < 8; ++b) r[1] |= lp[8 + b] << b;
    r[2] = static_cast<std::uint8_t>(lp[16] | lp[17] << 1 | cp0 << 2 | cp1 << 3 | cp2 << 4 | cp3 << 5 |
                                     cp4 << 6 | cp5 << 7);
    if (complement)
        for (auto& b : r) b = static_cast<std::uint8_t>(~b);
    return r;
}

// make_ecc_512: bit B = 32w + 8(3 - j) + k; pair m over address bit n(m).
inline std::array<std::uint8_t, 3> RefMakeEcc512(const Bytes& d)
{
    static const unsigned kN[12] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2};
    std::uint32_t v = 0;
    for (unsigned m = 0; m < 12; ++m) {
        int clear = 0, set = 0;
        for (std::size_t w = 0; w < 128; ++w)
            for (unsigned j = 0; j < 4; ++j)
                for (unsigned k = 0; k < 8; ++k) {
                    const unsigned b = static_cast<unsigned>(32 * w + 8 * (3 - j) + k);
                    const int bit = Bit(d, 4 * w + j, k);
                    if ((b >> kN[m]) & 1u)
                        set ^= bit;
                    else
                        clear ^= bit;
                }
        v |= static_cast<std::uint32_t>(clear) << (2 * m) | static_cast<std::uint32_t>(set) << (2 * m + 1);
    }
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

// i.MX NFC rule: every parity starts at 1; line parities LPk0/LPk1 of index
// bit k, column parities CP0..CP5.
struct NfcParities {
    int lp[9][2];
    int cp[6];
};

inline NfcParities RefNfc(const Bytes& d, std::size_t n)
{
    NfcParities r{};
    for (auto& l : r.lp) l[0] = l[1] = 1;
    for (auto& c : r.cp) c = 1;
    for (std::size_t i = 0; i < n; ++i) {
        int bits[9];
        parity_code(d[i], bits);
        for (unsigned k = 0; k < 9; ++k) r.lp[k][(i >> k) & 1u] ^= bits[8];
        r.cp[0] ^= bits[0] ^ bits[2] ^ bits[4] ^ bits[6];
        r.cp[1] ^= bits[1] ^ bits[3] ^ bits[5] ^ bits[7];
        r.cp[2] ^= bits[0] ^ bits[1] ^ bits[4] ^ bits[5];
        r.cp[3] ^= bits[2] ^ bits[3] ^ bits[6] ^ bits[7];
        r.cp[4] ^= bits[0] ^ bits[1] ^ bits[2] ^ bits[3];
        r.cp[5] ^= bits[4] ^ bits[5] ^ bits[6] ^ bits[7];
    }
    return r;
}

inline unsigned long RefMakeEcc512byte(const Bytes& d)
{
    const NfcParities p = RefNfc(d, 512);
    unsigned long v = 0;
    for (unsigned k = 1; k <= 8; ++k)
        v |= static_cast<unsigned long>(p.lp[k][0]) << (2 * (k - 1)) |
             static_cast<unsigned long>(p.lp[k][1]) << (2 * (k - 1) + 1);
    for (unsigned c = 0; c < 6; ++c) v |= static_cast<unsigned long>(p.cp[c]) << (16 + c);
    v |= static_cast<unsigned long>(p.lp[0][0]) << 22 | static_cast<unsigned long>(p.lp[0][1]) << 23;
    return v;
}

inline unsigned long RefMakeEcc3byte(const Bytes& d)
{
    const NfcParities p = RefNfc(d, 3);
    unsigned long v = static_cast<unsigned long>(p.lp[1][0]) | static_cast<unsigned long>(p.lp[1][1]) << 1;
    for (unsigned c = 0; c < 6; ++c) v |= static_cast<unsigned long>(p.cp[c]) << (2 + c);
    v |= static_cast<unsigned long>(p.lp[0][0]) << 8 | static_cast<unsigned long>(p.lp[0][1]) << 9;
    return v;
}

// SmartMedia: P1(k)/P0(k) over byte parities, column parities, all inverted.
inline std::array<std::uint8_t, 3> RefSmartMedia(const Bytes& d)
{
    int p0[8] = {}, p1[8] = {}, x[8] = {};
    for (std::size_t i = 0; i < 256; ++i) {
        int par = 0;
        for (unsigned k = 0; k < 8; ++k) {
            par ^= Bit(d, i, k);
            x[k] ^= Bit(d, i, k);
        }
        for (unsigned k = 0; k < 8; ++k) ((i >> k) & 1u ? p1 : p0)[k] ^= par;
    }
    int cp[6] = {x[0] ^ x[2] ^ x[4] ^ x[6], x[1] ^ x[3] ^ x[5] ^ x[7], x[0] ^ x[1] ^ x[4] ^ x[5],
                 x[2] ^ x[3] ^ x[6] ^ x[7], x[0] ^ x[1] ^ x[2] ^ x[3], x[4] ^ x[5] ^ x[6] ^ x[7]};
    std::uint8_t first = 0, second = 0, third = 3;
    for (unsigned k = 4; k < 8; ++k) first |= static_cast<std::uint8_t>((!p1[k]) << (2 * (k - 4) + 1) | (!p0[k]) << (2 * (k - 4)));
    for (unsigned k = 0; k < 4; ++k) second |= static_cast<std::uint8_t>((!p1[k]) << (2 * k + 1) | (!p0[k]) << (2 * k));
    for (unsigned c = 0; c < 6; ++c) third |= static_cast<std::uint8_t>((!cp[c]) << (2 + c));
    return {first, second, third};
}

}  // namespace codetest::hammingref
