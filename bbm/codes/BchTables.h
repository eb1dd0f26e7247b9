// The pieces of the BCH engine that can run at compile time as well as at
// run time: the generator polynomial from (m, field polynomial, t) and the
// remainder tables. The codes the schemes use get their tables built by the
// compiler into read-only data (BchCatalogue.cpp); any other code gets the
// same tables built at run time by the same functions.
//
// Register and table layout: the remainder of degree < r is kept
// left-aligned in W 64-bit words, most significant word first (the
// coefficient of x^(r-1) in bit 63 of word 0). The table has S slices of 256
// entries of W words; entry v of slice k is v(x) x^(r + 8k) mod g(x), so S
// message bytes are consumed with S lookups:
//
//   slice 0: v(x) x^r        mod g   (the plain byte step)
//   slice 1: v(x) x^(r + 8)  mod g
//   ...
//   slice S-1: v(x) x^(r + 8(S-1)) mod g
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Gf.h"

namespace codes::bchtable {

// Largest parity handled: 16 words of 64 bits.
inline constexpr unsigned kMaxWords = 16;
// Table budget of one code, sized for a small data cache.
inline constexpr std::size_t kTableBudgetBytes = 16 * 1024;

// g(x) = lcm of the minimal polynomials of alpha ... alpha^2t, as words of
// 64 coefficients (bit i of word w = coefficient of x^(64w + i)); empty when
// the polynomial is not primitive, m is outside 2 ... 16 or 2t > 2^m - 1.
constexpr std::vector<std::uint64_t> GeneratorWords(unsigned m, std::uint32_t poly, unsigned t)
{
    std::vector<std::uint64_t> g;
    if (t == 0 || !GfIsPrimitive(m, poly)) return g;
    const std::uint32_t n = (1u << m) - 1;
    if (2 * t > n) return g;
    g.push_back(1);
    for (std::uint32_t i = 1; i <= 2 * t; ++i) {
        // alpha^i adds a factor only when i is the least member of its
        // cyclotomic coset; a smaller member was taken already.
        bool leader = true;
        for (std::uint32_t e = (2 * i) % n; e != i; e = (2 * e) % n)
            if (e < i) leader = false;
        if (!leader) continue;
        // Minimal polynomial of alpha^i: the product of (x + beta) over the
        // conjugates beta = alpha^(i 2^j); its coefficients lie in GF(2).
        std::vector<std::uint32_t> coef{1};
        std::uint32_t e = i;
        do {
            const std::uint32_t beta = GfAlphaPowerPlain(e, poly, m);
            std::vector<std::uint32_t> next(coef.size() + 1, 0);
            for (std::size_t k = 0; k < coef.size(); ++k) {
                next[k + 1] ^= coef[k];
                next[k] ^= GfMultiplyPlain(coef[k], beta, poly, m);
            }
            coef = next;
            e = (2 * e) % n;
        } while (e != i);
        // g *= minimal, over GF(2): g ^= g << k for every term x^k.
        std::vector<std::uint64_t> product(g.size() + (coef.size() + 63) / 64 + 1, 0);
        for (std::size_t k = 0; k < coef.size(); ++k) {
            if (coef[k] > 1) return {};
            if (coef[k] == 0) continue;
            const std::size_t ws = k / 64, bs = k % 64;
            for (std::size_t w = 0; w < g.size(); ++w) {
                product[w + ws] ^= g[w] << bs;
                if (bs != 0) product[w + ws + 1] ^= g[w] >> (64 - bs);
            }
        }
        while (!product.empty() && product.back() == 0) product.pop_back();
        g = product;
    }
    return g;
}

constexpr int Degree(const std::vector<std::uint64_t>& g)
{
    for (std::size_t w = g.size(); w-- > 0;)
        for (int b = 63; b >= 0; --b)
            if ((g[w] >> b) & 1u) return static_cast<int>(64 * w) + b;
    return -1;
}

struct Shape {
    unsigned bits = 0;    // r, the degree of g
    unsigned words = 0;   // W
    unsigned slices = 0;  // S: 1, 2 or 4 bytes per step
    constexpr std::size_t Entries() const { return static_cast<std::size_t>(slices) * 256 * words; }
};

// As many bytes per step as the budget allows, never more than the register
// holds (the top 8S bits of word 0 must all be remainder bits).
constexpr Shape ShapeFor(unsigned bits)
{
    Shape s{bits, (bits + 63) / 64, 1};
    for (unsigned slices : {4u, 2u})
        if (8 * slices <= bits && slices * 256u * s.words * 8u <= kTableBudgetBytes) {
            s.slices = slices;
            break;
        }
    return s;
}

// Fills out[0 ... shape.Entries()) with the tables of g (words as
// GeneratorWords gives them, degree shape.bits).
constexpr void FillTables(const std::vector<std::uint64_t>& g, const Shape& shape, std::uint64_t* out)
{
    const unsigned r = shape.bits, words = shape.words;
    // g(x) without its x^r term, left-aligned like the register.
    std::uint64_t gl[kMaxWords] = {};
    for (unsigned j = 0; j < r; ++j)
        if ((g[j / 64] >> (j % 64)) & 1u) {
            const unsigned pos = r - 1 - j;
            gl[pos / 64] |= std::uint64_t{1} << (63 - pos % 64);
        }
    auto shiftLeft = [words](std::uint64_t* reg, unsigned s) {
        for (unsigned w = 0; w < words; ++w) {
            const std::uint64_t next = (w + 1 < words) ? reg[w + 1] >> (64 - s) : 0;
            reg[w] = (reg[w] << s) | next;
        }
    };
    // Slice 0 bit by bit: the byte v enters the register's top.
    for (unsigned v = 0; v < 256; ++v) {
        std::uint64_t* reg = out + static_cast<std::size_t>(v) * words;
        for (int b = 7; b >= 0; --b) {
            const bool feedback = ((reg[0] >> 63) & 1u) != ((v >> b) & 1u);
            shiftLeft(reg, 1);
            if (feedback)
                for (unsigned w = 0; w < words; ++w) reg[w] ^= gl[w];
        }
    }
    // Slice k: slice k-1 followed by one zero byte.
    for (unsigned k = 1; k < shape.slices; ++k)
        for (unsigned v = 0; v < 256; ++v) {
            const std::uint64_t* prev = out + (static_cast<std::size_t>(k - 1) * 256 + v) * words;
            std::uint64_t* reg = out + (static_cast<std::size_t>(k) * 256 + v) * words;
            for (unsigned w = 0; w < words; ++w) reg[w] = prev[w];
            const unsigned top = static_cast<unsigned>(reg[0] >> 56);
            shiftLeft(reg, 8);
            const std::uint64_t* step = out + static_cast<std::size_t>(top) * words;
            for (unsigned w = 0; w < words; ++w) reg[w] ^= step[w];
        }
}

// A code whose tables the compiler builds.
struct CatalogueEntry {
    unsigned m;
    std::uint32_t poly;
    unsigned t;
    Shape shape;
    const std::uint64_t* tables;
};

// The compiled codes, and the entry for (m, poly, t) or null.
const CatalogueEntry* FindCompiled(unsigned m, std::uint32_t poly, unsigned t);

}  // namespace codes::bchtable
