// Reed-Solomon references: field arithmetic by shift and add, long
// division of symbol polynomials, and the NFC code's symbol cutting and
// packing bit by bit; shared by the tests and the bench.
#pragma once
#include <cstdint>
#include <vector>

namespace codetest::rsref {

using Bytes = std::vector<std::uint8_t>;
using Poly = std::vector<std::uint32_t>;  // coefficients, index = degree

// Field arithmetic written here on its own: shift-and-add with reduction.
struct Field {
    unsigned m;
    std::uint32_t poly;
    std::uint32_t Mul(std::uint32_t a, std::uint32_t b) const
    {
        std::uint32_t r = 0;
        for (unsigned i = 0; i < m; ++i) {
            if ((b >> i) & 1u) r ^= a;
            a <<= 1;
            if (a >> m) a ^= poly;
        }
        return r;
    }
    std::uint32_t Pow(std::uint32_t e) const
    {
        std::uint32_t r = 1;
        for (std::uint32_t i = 0; i < e; ++i) r = Mul(r, 2);
        return r;
    }
};

inline const Field kF9{9, 0x211};
inline const Field kF10{10, 0x409};

// Generator of the NFC code as the definition lists it, g8 = 1.
inline Poly NfcGenerator()
{
    const std::uint32_t powers[8] = {36, 427, 227, 130, 112, 121, 209, 400};  // g0 ... g7
    Poly g;
    for (std::uint32_t e : powers) g.push_back(kF9.Pow(e));
    g.push_back(1);
    return g;
}

// (x + alpha^b) ... (x + alpha^(b + count - 1)).
inline Poly ProductOfRoots(const Field& f, unsigned count, unsigned firstRoot = 1)
{
    Poly g{1};
    for (unsigned i = 0; i < count; ++i) {
        const std::uint32_t root = f.Pow(firstRoot + i);
        Poly n(g.size() + 1, 0);
        for (std::size_t k = 0; k < g.size(); ++k) {
            n[k + 1] ^= g[k];
            n[k] ^= f.Mul(g[k], root);
        }
        g = n;
    }
    return g;
}

// Long division: message symbols highest degree first, times x^r, mod g.
inline Poly Remainder(const Field& f, const std::vector<std::uint32_t>& msg, const Poly& g)
{
    const std::size_t r = g.size() - 1;
    std::vector<std::uint32_t> c = msg;
    c.resize(msg.size() + r, 0);
    for (std::size_t i = 0; i < msg.size(); ++i) {
        const std::uint32_t q = c[i];
        if (q == 0) continue;
        for (std::size_t j = 0; j <= r; ++j) c[i + j] ^= f.Mul(q, g[r - j]);
    }
    Poly rem(r);
    for (std::size_t j = 0; j < r; ++j) rem[j] = c[c.size() - 1 - j];
    return rem;
}

inline bool CodewordDivides(const Field& f, std::vector<std::uint32_t> msg, const Poly& rem, const Poly& g)
{
    for (std::size_t j = rem.size(); j-- > 0;) msg.push_back(rem[j]);
    const std::size_t r = g.size() - 1;
    for (std::size_t i = 0; i + r < msg.size(); ++i) {
        const std::uint32_t q = msg[i];
        if (q)
            for (std::size_t j = 0; j <= r; ++j) msg[i + j] ^= f.Mul(q, g[r - j]);
    }
    for (std::size_t j = 0; j < r; ++j)
        if (msg[msg.size() - 1 - j]) return false;
    return true;
}

// The NFC message: 519 bytes complemented, a bit string least significant
// bit first, cut into 9-bit symbols.
inline std::vector<std::uint32_t> NfcSymbols(const Bytes& in)
{
    std::vector<int> bits;
    for (std::size_t i = 0; i < 519; ++i)
        for (int k = 0; k < 8; ++k) bits.push_back(((in[i] ^ 0xFF) >> k) & 1);
    std::vector<std::uint32_t> sym;
    for (std::size_t s = 0; 9 * s < bits.size(); ++s) {
        std::uint32_t v = 0;
        for (int b = 0; b < 9; ++b)
            if (9 * s + b < bits.size() && bits[9 * s + b]) v |= 1u << b;
        sym.push_back(v);
    }
    return sym;
}

// r7 first, each symbol least significant bit first, complemented.
inline Bytes NfcPack(const Poly& rem)
{
    Bytes out(9, 0);
    std::size_t pos = 0;
    for (int k = 7; k >= 0; --k)
        for (int b = 0; b < 9; ++b, ++pos)
            if ((rem[static_cast<std::size_t>(k)] >> b) & 1u) out[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8));
    for (auto& v : out) v = static_cast<std::uint8_t>(~v);
    return out;
}

}  // namespace codetest::rsref
