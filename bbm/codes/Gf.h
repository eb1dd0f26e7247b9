// Arithmetic in the binary extension fields GF(2^m), 2 <= m <= 16, in the
// polynomial basis with alpha = x. The field knows nothing about NAND; the
// codes built on it (Reed-Solomon, BCH) pick m and the polynomial.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace codes {

// Carry-less product of two field elements reduced by the field polynomial
// `poly` (degree m, bit m set). Needs no tables: used where a field is
// touched only a few times, such as when a code's generator and tables are
// built, also at compile time.
constexpr std::uint32_t GfMultiplyPlain(std::uint32_t a, std::uint32_t b, std::uint32_t poly, unsigned m)
{
    const std::uint32_t top = 1u << m;
    std::uint32_t r = 0;
    while (b != 0) {
        if (b & 1u) r ^= a;
        b >>= 1;
        a <<= 1;
        if (a & top) a ^= poly;
    }
    return r;
}

// alpha^e (alpha = x) by square and multiply, also at compile time.
constexpr std::uint32_t GfAlphaPowerPlain(std::uint64_t e, std::uint32_t poly, unsigned m)
{
    std::uint32_t r = 1, base = 2;
    for (; e != 0; e >>= 1) {
        if (e & 1u) r = GfMultiplyPlain(r, base, poly, m);
        base = GfMultiplyPlain(base, base, poly, m);
    }
    return r;
}

// True when poly has degree m and x generates all 2^m - 1 nonzero elements.
constexpr bool GfIsPrimitive(unsigned m, std::uint32_t poly)
{
    if (m < 2 || m > 16 || (poly >> m) != 1u) return false;
    const std::uint32_t order = (1u << m) - 1;
    std::uint32_t x = 1;
    for (std::uint32_t i = 1; i <= order; ++i) {
        x <<= 1;
        if (x >> m) x ^= poly;
        if (x == 1) return i == order;
    }
    return false;
}

// The customary primitive polynomial of GF(2^m) for m = 2 ... 16
// (0x7, 0xB, 0x13, 0x25, 0x43, 0x89, 0x11D, 0x211, 0x409, 0x805, 0x1053,
// 0x201B, 0x4443, 0x8003, 0x1100B); 0 for any other m.
std::uint32_t DefaultPrimitivePolynomial(unsigned m);

// A field with log and antilog tables. Built only from a primitive
// polynomial: Create answers nothing when x does not generate the field.
class BinaryGaloisField {
public:
    static std::optional<BinaryGaloisField> Create(unsigned m, std::uint32_t poly);
    // The field of DefaultPrimitivePolynomial(m).
    static std::optional<BinaryGaloisField> Create(unsigned m);

    BinaryGaloisField(const BinaryGaloisField&) = default;
    BinaryGaloisField& operator=(const BinaryGaloisField&) = default;

    unsigned Degree() const { return m_m; }
    std::uint32_t Polynomial() const { return m_poly; }
    std::uint32_t Size() const { return m_size; }          // 2^m
    std::uint32_t Generator() const { return 2; }           // alpha = x

    // a * b; a and b must be field elements (below Size()).
    std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) const
    {
        if (a == 0 || b == 0) return 0;
        return m_exp[m_log[a] + m_log[b]];
    }
    // a / b for b != 0; 0 for b == 0 (callers never divide by zero).
    std::uint32_t Divide(std::uint32_t a, std::uint32_t b) const;
    // alpha^(i mod (Size() - 1)).
    std::uint32_t AlphaFromIndex(std::uint64_t i) const { return m_exp[i % (m_size - 1)]; }
    // alpha^i for i < 2 (Size() - 1), without reduction: a sum of two logs.
    std::uint32_t AntiLog(std::uint32_t i) const { return m_exp[i]; }
    // log_alpha(a) in 0 ... Size() - 2, for a != 0.
    std::uint32_t Log(std::uint32_t a) const { return m_log[a]; }
    // Degree of the binary polynomial p (index of its highest set bit); -1 for 0.
    static int Order(std::uint32_t p);

private:
    BinaryGaloisField(unsigned m, std::uint32_t poly);

    unsigned m_m;
    std::uint32_t m_poly;
    std::uint32_t m_size;
    // Antilog table twice over so that a sum of two logs needs no reduction.
    std::vector<std::uint16_t> m_exp;
    std::vector<std::uint16_t> m_log;
};

}  // namespace codes
