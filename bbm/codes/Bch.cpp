#include "Bch.h"

#include "Gf.h"

#include <utility>

namespace codes {

Gf2Poly Gf2Poly::FromBits(std::uint64_t bits)
{
    Gf2Poly p;
    p.m_words.push_back(bits);
    p.Trim();
    return p;
}

Gf2Poly Gf2Poly::FromBytesWithLeadingTerm(std::span<const std::uint8_t> bytes, unsigned degree)
{
    Gf2Poly p;
    p.SetCoefficient(degree, true);
    // The last byte holds x^7 ... x^0; earlier bytes the higher coefficients.
    const std::size_t n = bytes.size();
    for (std::size_t k = 0; k < n; ++k)
        for (unsigned b = 0; b < 8; ++b)
            if ((bytes[n - 1 - k] >> b) & 1u) p.SetCoefficient(static_cast<unsigned>(8 * k + b), true);
    return p;
}

void Gf2Poly::Trim()
{
    while (!m_words.empty() && m_words.back() == 0) m_words.pop_back();
}

int Gf2Poly::Degree() const
{
    if (m_words.empty()) return -1;
    const std::uint64_t top = m_words.back();
    int d = 63;
    while (((top >> d) & 1u) == 0) --d;
    return static_cast<int>(64 * (m_words.size() - 1)) + d;
}

bool Gf2Poly::Coefficient(unsigned i) const
{
    const std::size_t w = i / 64;
    return w < m_words.size() && ((m_words[w] >> (i % 64)) & 1u) != 0;
}

void Gf2Poly::SetCoefficient(unsigned i, bool value)
{
    const std::size_t w = i / 64;
    if (w >= m_words.size()) {
        if (!value) return;
        m_words.resize(w + 1, 0);
    }
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (value)
        m_words[w] |= bit;
    else
        m_words[w] &= ~bit;
    Trim();
}

Gf2Poly Gf2Poly::operator*(const Gf2Poly& other) const
{
    Gf2Poly r;
    const int da = Degree();
    const int db = other.Degree();
    if (da < 0 || db < 0) return r;
    r.m_words.assign(static_cast<std::size_t>((da + db) / 64 + 1), 0);
    for (int i = 0; i <= da; ++i) {
        if (!Coefficient(static_cast<unsigned>(i))) continue;
        for (int j = 0; j <= db; ++j)
            if (other.Coefficient(static_cast<unsigned>(j))) {
                const unsigned k = static_cast<unsigned>(i + j);
                r.m_words[k / 64] ^= std::uint64_t{1} << (k % 64);
            }
    }
    r.Trim();
    return r;
}

bool Gf2Poly::operator==(const Gf2Poly& other) const
{
    return m_words == other.m_words;
}

std::optional<Gf2Poly> BchGenerator(unsigned m, std::uint32_t primitivePoly, unsigned t)
{
    if (m < 2 || m > 16 || t == 0 || !BinaryGaloisField::Create(m, primitivePoly)) return std::nullopt;
    const std::uint32_t n = (1u << m) - 1;
    if (2 * t > n) return std::nullopt;

    auto alphaPow = [&](std::uint32_t e) {
        std::uint32_t r = 1, base = 2;
        for (; e != 0; e >>= 1) {
            if (e & 1u) r = GfMultiplyPlain(r, base, primitivePoly, m);
            base = GfMultiplyPlain(base, base, primitivePoly, m);
        }
        return r;
    };

    std::vector<bool> covered(n, false);
    Gf2Poly g = Gf2Poly::FromBits(1);
    for (std::uint32_t i = 1; i <= 2 * t; ++i) {
        if (covered[i % n]) continue;
        // Minimal polynomial of alpha^i: the product of (x + beta) over the
        // conjugates beta = alpha^(i 2^j); its coefficients lie in GF(2).
        std::vector<std::uint32_t> coef{1};
        std::uint32_t e = i % n;
        while (!covered[e]) {
            covered[e] = true;
            const std::uint32_t beta = alphaPow(e);
            std::vector<std::uint32_t> next(coef.size() + 1, 0);
            for (std::size_t k = 0; k < coef.size(); ++k) {
                next[k + 1] ^= coef[k];
                next[k] ^= GfMultiplyPlain(coef[k], beta, primitivePoly, m);
            }
            coef.swap(next);
            e = (2 * e) % n;
        }
        Gf2Poly minimal;
        for (std::size_t k = 0; k < coef.size(); ++k) {
            if (coef[k] > 1) return std::nullopt;
            minimal.SetCoefficient(static_cast<unsigned>(k), coef[k] == 1);
        }
        g = g * minimal;
    }
    return g;
}

namespace {

void ShiftLeft(std::uint64_t* reg, unsigned words, unsigned s)
{
    for (unsigned w = 0; w < words; ++w) {
        const std::uint64_t next = (w + 1 < words) ? reg[w + 1] >> (64 - s) : 0;
        reg[w] = (reg[w] << s) | next;
    }
}

}  // namespace

std::optional<BchEncoder> BchEncoder::Create(unsigned m, std::uint32_t primitivePoly, unsigned t)
{
    std::optional<Gf2Poly> g = BchGenerator(m, primitivePoly, t);
    if (!g) return std::nullopt;
    const int r = g->Degree();
    // A byte step needs at least 8 parity bits.
    if (r < 8 || r > static_cast<int>(kMaxParityBits)) return std::nullopt;
    return BchEncoder(*g, static_cast<unsigned>(r));
}

BchEncoder::BchEncoder(Gf2Poly generator, unsigned bits)
    : m_generator(std::move(generator)), m_bits(bits), m_words((bits + 63) / 64)
{
    // g(x) without its x^r term, left-aligned like the register.
    std::vector<std::uint64_t> gl(m_words, 0);
    for (unsigned j = 0; j < m_bits; ++j)
        if (m_generator.Coefficient(j)) {
            const unsigned pos = m_bits - 1 - j;
            gl[pos / 64] |= std::uint64_t{1} << (63 - pos % 64);
        }
    m_table.assign(256 * static_cast<std::size_t>(m_words), 0);
    for (unsigned v = 0; v < 256; ++v) {
        std::uint64_t* reg = m_table.data() + static_cast<std::size_t>(v) * m_words;
        for (int b = 7; b >= 0; --b) {
            const bool feedback = ((reg[0] >> 63) & 1u) != ((v >> b) & 1u);
            ShiftLeft(reg, m_words, 1);
            if (feedback)
                for (unsigned w = 0; w < m_words; ++w) reg[w] ^= gl[w];
        }
    }
}

BchEncoder::Remainder::Remainder(const BchEncoder& encoder) : m_enc(&encoder) {}

void BchEncoder::Remainder::Reset()
{
    m_reg.fill(0);
}

void BchEncoder::Remainder::PushMsbFirst(std::uint8_t byte)
{
    const unsigned words = m_enc->m_words;
    const unsigned v = static_cast<unsigned>(m_reg[0] >> 56) ^ byte;
    const std::uint64_t* entry = m_enc->m_table.data() + static_cast<std::size_t>(v) * words;
    for (unsigned w = 0; w + 1 < words; ++w) m_reg[w] = ((m_reg[w] << 8) | (m_reg[w + 1] >> 56)) ^ entry[w];
    m_reg[words - 1] = (m_reg[words - 1] << 8) ^ entry[words - 1];
}

void BchEncoder::Remainder::PushLsbFirst(std::uint8_t byte)
{
    PushMsbFirst(ReverseBits8(byte));
}

void BchEncoder::Remainder::PushMsbFirst(std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes) PushMsbFirst(b);
}

void BchEncoder::Remainder::PushLsbFirst(std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes) PushMsbFirst(ReverseBits8(b));
}

bool BchEncoder::Remainder::Coefficient(unsigned i) const
{
    const unsigned pos = m_enc->m_bits - 1 - i;
    return ((m_reg[pos / 64] >> (63 - pos % 64)) & 1u) != 0;
}

void BchEncoder::Remainder::ReadMsbFirst(std::span<std::uint8_t> out) const
{
    const unsigned n = m_enc->ParityBytes();
    for (unsigned k = 0; k < n && k < out.size(); ++k)
        out[k] = static_cast<std::uint8_t>(m_reg[k / 8] >> (56 - 8 * (k % 8)));
}

void BchEncoder::Remainder::ReadLsbFirst(std::span<std::uint8_t> out) const
{
    const unsigned n = m_enc->ParityBytes();
    for (unsigned k = 0; k < n && k < out.size(); ++k) {
        unsigned v = 0;
        for (unsigned b = 0; b < 8; ++b) {
            const unsigned i = 8 * k + b;
            if (i < m_enc->m_bits && Coefficient(i)) v |= 1u << b;
        }
        out[k] = static_cast<std::uint8_t>(v);
    }
}

std::uint8_t ReverseBits8(std::uint8_t b)
{
    static constexpr auto kTable = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned v = 0; v < 256; ++v) {
            unsigned r = 0;
            for (unsigned i = 0; i < 8; ++i)
                if ((v >> i) & 1u) r |= 0x80u >> i;
            t[v] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    return kTable[b];
}

}  // namespace codes
