// Bit-serial BCH references, written from the definition of the codes
// (polynomials as coefficient lists), shared by the tests and the bench.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace codetest::bchref {

using Bytes = std::vector<std::uint8_t>;
using Bits = std::vector<int>;  // coefficient list, index = degree

// Generators as the code definitions give them (bit i = coefficient of x^i).
inline constexpr const char* kG13T8 = "115F914E07B0C138741C5C4FB23";
inline constexpr const char* kG13T4 = "1381A10BDA2D8F";

inline Bits FromHex(const std::string& hex)
{
    Bits b;
    for (auto it = hex.rbegin(); it != hex.rend(); ++it) {
        const int v = std::stoi(std::string(1, *it), nullptr, 16);
        for (int i = 0; i < 4; ++i) b.push_back((v >> i) & 1);
    }
    while (!b.empty() && b.back() == 0) b.pop_back();
    return b;
}

// Long division of a polynomial (coefficients highest degree first) by g;
// returns the remainder, index = degree.
inline Bits Mod(const Bits& highFirst, const Bits& g)
{
    const std::size_t r = g.size() - 1;
    Bits c = highFirst;
    for (std::size_t i = 0; i + r < c.size(); ++i)
        if (c[i])
            for (std::size_t j = 0; j <= r; ++j) c[i + j] ^= g[r - j];
    Bits rem(r, 0);
    for (std::size_t j = 0; j < r && j < c.size(); ++j) rem[j] = c[c.size() - 1 - j];
    return rem;
}

// Remainder of M(x) x^r mod g for message bits given highest degree first.
inline Bits Parity(Bits msgHighFirst, const Bits& g)
{
    msgHighFirst.resize(msgHighFirst.size() + g.size() - 1, 0);
    return Mod(msgHighFirst, g);
}

inline Bits MsbFirstBits(const Bytes& d)
{
    Bits b;
    for (std::uint8_t v : d)
        for (int k = 7; k >= 0; --k) b.push_back((v >> k) & 1);
    return b;
}

inline Bits LsbFirstBits(const Bytes& d)
{
    Bits b;
    for (std::uint8_t v : d)
        for (int k = 0; k < 8; ++k) b.push_back((v >> k) & 1);
    return b;
}

// Remainder coefficients from x^(r-1) down, bit 7 first, zero-padded.
inline Bytes PackMsbFirst(const Bits& rem, std::size_t bytes)
{
    Bytes out(bytes, 0);
    std::size_t pos = 0;
    for (std::size_t j = rem.size(); j-- > 0; ++pos)
        if (rem[j]) out[pos / 8] |= static_cast<std::uint8_t>(0x80u >> (pos % 8));
    return out;
}

// Byte k bit b = coefficient of x^(8k + b).
inline Bytes PackLsbFirst(const Bits& rem, std::size_t bytes)
{
    Bytes out(bytes, 0);
    for (std::size_t j = 0; j < rem.size(); ++j)
        if (rem[j]) out[j / 8] |= static_cast<std::uint8_t>(1u << (j % 8));
    return out;
}

// Message plus parity (parity coefficients x^(r-1) ... x^0 appended).
inline bool CodewordDivides(Bits msgHighFirst, const Bits& rem, const Bits& g)
{
    for (std::size_t j = rem.size(); j-- > 0;) msgHighFirst.push_back(rem[j]);
    for (int v : Mod(msgHighFirst, g))
        if (v) return false;
    return true;
}

// The message order of the 515-byte code: data pairs swapped, the three
// tail bytes reversed, every byte least significant bit first.
inline Bits Ecc13BMessage(const Bytes& d)
{
    Bytes order;
    for (int i = 0; i < 512; i += 2) {
        order.push_back(d[i + 1]);
        order.push_back(d[i]);
    }
    order.push_back(d[514]);
    order.push_back(d[513]);
    order.push_back(d[512]);
    return LsbFirstBits(order);
}

}  // namespace codetest::bchref
