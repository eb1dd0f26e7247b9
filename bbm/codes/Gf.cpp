#include "Gf.h"

namespace codes {

std::uint32_t DefaultPrimitivePolynomial(unsigned m)
{
    static constexpr std::uint32_t kPolys[] = {0x7,   0xB,   0x13,   0x25,   0x43,
                                               0x89,  0x11D, 0x211,  0x409,  0x805,
                                               0x1053, 0x201B, 0x4443, 0x8003, 0x1100B};
    if (m < 2 || m > 16) return 0;
    return kPolys[m - 2];
}

int BinaryGaloisField::Order(std::uint32_t p)
{
    int d = -1;
    while (p != 0) {
        ++d;
        p >>= 1;
    }
    return d;
}

std::optional<BinaryGaloisField> BinaryGaloisField::Create(unsigned m, std::uint32_t poly)
{
    if (m < 2 || m > 16 || Order(poly) != static_cast<int>(m)) return std::nullopt;
    BinaryGaloisField f(m, poly);
    if (f.m_size == 0) return std::nullopt;
    return f;
}

std::optional<BinaryGaloisField> BinaryGaloisField::Create(unsigned m)
{
    return Create(m, DefaultPrimitivePolynomial(m));
}

BinaryGaloisField::BinaryGaloisField(unsigned m, std::uint32_t poly)
    : m_m(m), m_poly(poly), m_size(1u << m)
{
    const std::uint32_t order = m_size - 1;
    m_exp.assign(2 * static_cast<std::size_t>(order), 0);
    m_log.assign(m_size, 0);
    std::uint32_t x = 1;
    for (std::uint32_t i = 0; i < order; ++i) {
        // Revisiting 1 early means x does not generate the field: the
        // polynomial is not primitive.
        if (i != 0 && x == 1) {
            m_size = 0;
            return;
        }
        m_exp[i] = static_cast<std::uint16_t>(x);
        m_log[x] = static_cast<std::uint16_t>(i);
        x <<= 1;
        if (x & m_size) x ^= poly;
    }
    if (x != 1) {
        m_size = 0;
        return;
    }
    for (std::uint32_t i = 0; i < order; ++i) m_exp[order + i] = m_exp[i];
}

std::uint32_t BinaryGaloisField::Divide(std::uint32_t a, std::uint32_t b) const
{
    if (a == 0 || b == 0) return 0;
    const std::uint32_t order = m_size - 1;
    return m_exp[m_log[a] + order - m_log[b]];
}

}  // namespace codes
