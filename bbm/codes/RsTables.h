// The pieces of the Reed-Solomon encoder that run at compile time as well
// as at run time: the generator (x + alpha^b) ... (x + alpha^(b+2t-1)) and
// the packed feedback table. The schemes' codes get the table built by the
// compiler into read-only data (RsCatalogue.cpp); any other code small
// enough gets the same table at run time.
//
// Packed register: the 2t check symbols left-aligned in W 64-bit words,
// most significant word first, the coefficient of x^(2t-1) in the top m
// bits of word 0:
//
//   | r(2t-1) | r(2t-2) | ... | r0 | 0 ... 0 |
//     m bits    m bits          m bits
//
// One symbol s is f = s ^ top symbol, shift left m, XOR f g(x) (less its
// x^2t term) laid out the same way. That step is linear over GF(2), so K
// symbols at once are: u = top K m bits ^ the K symbols; shift left K m;
// XOR the image of u, taken from byte-wide slices of u (see FillTables).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Gf.h"

namespace codes::rstable {

// Table budget of one code, sized for a small data cache.
inline constexpr std::size_t kTableBudgetBytes = 16 * 1024;
inline constexpr unsigned kMaxWords = 2;

// Coefficients of g(x), index = degree, the last one 1.
constexpr std::vector<std::uint16_t> Generator(unsigned m, std::uint32_t poly, unsigned checks, unsigned firstRoot)
{
    std::vector<std::uint16_t> g{1};
    for (unsigned i = 0; i < checks; ++i) {
        // Multiply by (x + root), the factors in order of their roots.
        const std::uint32_t root = GfAlphaPowerPlain(std::uint64_t{firstRoot} + i, poly, m);
        std::vector<std::uint16_t> next(g.size() + 1, 0);
        for (std::size_t k = 0; k < g.size(); ++k) {
            next[k + 1] ^= g[k];
            next[k] = static_cast<std::uint16_t>(next[k] ^ GfMultiplyPlain(g[k], root, poly, m));
        }
        g = next;
    }
    return g;
}

// Register words of a packed code; 0 when the check symbols pass 128 bits
// (such a code runs in log form).
constexpr unsigned PackedWords(unsigned m, unsigned checks)
{
    if (checks == 0 || m > 16) return 0;
    const unsigned words = (checks * m + 63) / 64;
    return words > kMaxWords ? 0 : words;
}

// K symbols a step, K m <= 32 bits, cut into byte slices: slice j, entry v
// is the register after K zero-input steps from v << 8j at its top, so a
// step XORs ceil(K m / 8) entries whose lookups do not wait on each other.
struct Shape {
    unsigned m = 0, checks = 0, words = 0;
    unsigned symbolsPerStep = 0;  // K
    constexpr unsigned Slices() const { return (symbolsPerStep * m + 7) / 8; }
    constexpr std::size_t Entries() const { return static_cast<std::size_t>(Slices()) * 256 * words; }
};

constexpr Shape ShapeFor(unsigned m, unsigned checks)
{
    Shape s{m, checks, PackedWords(m, checks), 0};
    if (s.words == 0) return s;
    for (unsigned k : {3u, 2u, 1u}) {
        s.symbolsPerStep = k;
        if (k <= checks && k * m <= 32 && s.Entries() * 8 <= kTableBudgetBytes) return s;
    }
    s.symbolsPerStep = 1;
    return s;
}

// XORs the m-bit symbol of check slot j (coefficient of x^j) into a packed
// register of `words` words.
constexpr void PlaceSymbol(std::uint64_t* reg, unsigned words, unsigned m, unsigned checks, unsigned j,
                           std::uint64_t v)
{
    // Bit position of the symbol's least significant bit, counted from the
    // low end of the whole register.
    const unsigned shift = 64 * words - (checks - j) * m;
    const unsigned w = words - 1 - shift / 64, s = shift % 64;
    reg[w] ^= v << s;
    if (s + m > 64) reg[w - 1] ^= v >> (64 - s);
}

constexpr std::uint16_t ReadSymbol(const std::uint64_t* reg, unsigned words, unsigned m, unsigned checks, unsigned j)
{
    const unsigned shift = 64 * words - (checks - j) * m;
    const unsigned w = words - 1 - shift / 64, s = shift % 64;
    std::uint64_t v = reg[w] >> s;
    if (s + m > 64) v |= reg[w - 1] << (64 - s);
    return static_cast<std::uint16_t>(v & ((1u << m) - 1));
}

// Shifts a packed register left by s bits (0 < s < 64).
constexpr void ShiftLeft(std::uint64_t* reg, unsigned words, unsigned s)
{
    for (unsigned w = 0; w + 1 < words; ++w) reg[w] = (reg[w] << s) | (reg[w + 1] >> (64 - s));
    reg[words - 1] <<= s;
}

// out[0 ... shape.Entries()): the slices of the code with generator g.
constexpr void FillTables(const std::vector<std::uint16_t>& g, std::uint32_t poly, const Shape& shape,
                          std::uint64_t* out)
{
    const unsigned m = shape.m, checks = shape.checks, words = shape.words, k = shape.symbolsPerStep;
    const unsigned stepBits = k * m;
    for (unsigned j = 0; j < shape.Slices(); ++j)
        for (unsigned v = 0; v < 256; ++v) {
            std::uint64_t* reg = out + (static_cast<std::size_t>(j) * 256 + v) * words;
            for (unsigned w = 0; w < words; ++w) reg[w] = 0;
            const std::uint64_t u = (std::uint64_t{v} << (8 * j)) & ((std::uint64_t{1} << stepBits) - 1);
            if (u != std::uint64_t{v} << (8 * j)) continue;  // past the step's bits: never indexed
            // u at the register's top, then K plain symbol steps with input 0.
            reg[0] = u << (64 - stepBits);
            for (unsigned step = 0; step < k; ++step) {
                const std::uint32_t f = static_cast<std::uint32_t>(reg[0] >> (64 - m));
                ShiftLeft(reg, words, m);
                for (unsigned c = 0; c < checks; ++c)
                    PlaceSymbol(reg, words, m, checks, c, GfMultiplyPlain(f, g[c], poly, m));
            }
        }
}

struct CatalogueEntry {
    unsigned m;
    std::uint32_t poly;
    unsigned checks;
    unsigned firstRoot;
    Shape shape;
    const std::uint64_t* table;
};

const CatalogueEntry* FindCompiled(unsigned m, std::uint32_t poly, unsigned checks, unsigned firstRoot);

}  // namespace codes::rstable
