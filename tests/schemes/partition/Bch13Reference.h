// A reference of the 13-byte BCH code over GF(2^13) (x^13 + x^4 + x^3 + x
// + 1, t = 8) for the partition-scheme tests: the generator built from the
// minimal polynomials of alpha, alpha^3 ... alpha^15 and a bit-serial
// division, independent of the module's table-driven encoder.
#pragma once
#include <cstdint>
#include <vector>

namespace bchref {

// g(x), g[i] the coefficient of x^i (degree 104).
inline std::vector<std::uint8_t> Generator()
{
    const std::uint32_t poly = 0x201B;
    const std::uint32_t order = (1u << 13) - 1;
    std::vector<std::uint32_t> exp(order);
    std::uint32_t a = 1;
    for (std::uint32_t i = 0; i < order; ++i) {
        exp[i] = a;
        a <<= 1;
        if (a & 0x2000) a ^= poly;
    }
    std::vector<std::uint32_t> log(1u << 13);
    for (std::uint32_t i = 0; i < order; ++i) log[exp[i]] = i;
    auto mul = [&](std::uint32_t x, std::uint32_t y) { return x && y ? exp[(log[x] + log[y]) % order] : 0u; };
    std::vector<std::uint8_t> g{1};
    for (std::uint32_t i = 1; i <= 15; i += 2) {
        // The minimal polynomial of alpha^i: the product over its conjugates.
        std::vector<std::uint32_t> m{1};
        std::uint32_t c = i;
        do {
            std::vector<std::uint32_t> next(m.size() + 1, 0);
            for (std::size_t k = 0; k < m.size(); ++k) {
                next[k + 1] ^= m[k];
                next[k] ^= mul(m[k], exp[c]);
            }
            m = next;
            c = (2 * c) % order;
        } while (c != i);
        std::vector<std::uint8_t> prod(g.size() + m.size() - 1, 0);
        for (std::size_t x = 0; x < g.size(); ++x)
            for (std::size_t y = 0; y < m.size(); ++y) prod[x + y] ^= static_cast<std::uint8_t>(g[x] & m[y]);
        g = prod;
    }
    return g;
}

// m(x) x^104 mod g(x) for the message bits, highest-degree coefficient
// first; rem[i] the coefficient of x^i.
inline std::vector<std::uint8_t> Remainder(const std::vector<std::uint8_t>& bits)
{
    static const std::vector<std::uint8_t> g = Generator();
    std::vector<std::uint8_t> rem(104, 0);
    for (std::uint8_t bit : bits) {
        const std::uint8_t top = rem[103] ^ bit;
        for (int i = 103; i > 0; --i) rem[i] = static_cast<std::uint8_t>(rem[i - 1] ^ (top & g[i]));
        rem[0] = static_cast<std::uint8_t>(top & g[0]);
    }
    return rem;
}

}  // namespace bchref
