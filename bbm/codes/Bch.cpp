#include "Bch.h"

#include "BchTables.h"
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

namespace {

Gf2Poly FromWords(const std::vector<std::uint64_t>& words)
{
    Gf2Poly g;
    const int degree = bchtable::Degree(words);
    for (int i = 0; i <= degree; ++i)
        if ((words[static_cast<std::size_t>(i) / 64] >> (i % 64)) & 1u) g.SetCoefficient(static_cast<unsigned>(i), true);
    return g;
}

}  // namespace

std::optional<Gf2Poly> BchGenerator(unsigned m, std::uint32_t primitivePoly, unsigned t)
{
    const std::vector<std::uint64_t> words = bchtable::GeneratorWords(m, primitivePoly, t);
    if (words.empty()) return std::nullopt;
    return FromWords(words);
}

namespace {

const std::array<std::uint8_t, 256>& ReverseTable()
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
    return kTable;
}

template <bool Lsb>
std::uint64_t Take(std::uint8_t b)
{
    if constexpr (Lsb)
        return ReverseTable()[b];
    else
        return b;
}

// One pass over n message bytes, S bytes a step with the sliced tables and
// the tail a byte a step; W register words (0: `words` words, a loop).
template <unsigned W, unsigned S, bool Lsb>
void FeedBytes(std::uint64_t* regp, const std::uint64_t* tables, const std::uint8_t* p, std::size_t n,
               unsigned words)
{
    constexpr bool kFixed = W != 0;
    const unsigned nw = kFixed ? W : words;
    std::uint64_t fixedReg[kFixed ? W : 1];
    std::uint64_t* reg = kFixed ? fixedReg : regp;
    if constexpr (kFixed)
        for (unsigned w = 0; w < W; ++w) reg[w] = regp[w];

    auto shift = [&](unsigned s) {
        for (unsigned w = 0; w + 1 < nw; ++w) reg[w] = (reg[w] << s) | (reg[w + 1] >> (64 - s));
        reg[nw - 1] <<= s;
    };
    auto add = [&](unsigned slice, unsigned v) {
        const std::uint64_t* e = tables + (static_cast<std::size_t>(slice) * 256 + v) * nw;
        for (unsigned w = 0; w < nw; ++w) reg[w] ^= e[w];
    };

    std::size_t i = 0;
    if constexpr (S > 1) {
        for (; i + S <= n; i += S) {
            std::uint64_t d = 0;
            for (unsigned k = 0; k < S; ++k) d = (d << 8) | Take<Lsb>(p[i + k]);
            const std::uint64_t u = (reg[0] >> (64 - 8 * S)) ^ d;
            shift(8 * S);
            // The first byte has the highest degree: slice S-1.
            for (unsigned k = 0; k < S; ++k) add(k, static_cast<unsigned>(u >> (8 * k)) & 0xFFu);
        }
    }
    for (; i < n; ++i) {
        const unsigned v = static_cast<unsigned>(reg[0] >> 56) ^ static_cast<unsigned>(Take<Lsb>(p[i]));
        shift(8);
        add(0, v);
    }
    if constexpr (kFixed)
        for (unsigned w = 0; w < W; ++w) regp[w] = reg[w];
}

template <unsigned W, unsigned S>
std::pair<void (*)(std::uint64_t*, const std::uint64_t*, const std::uint8_t*, std::size_t, unsigned),
          void (*)(std::uint64_t*, const std::uint64_t*, const std::uint8_t*, std::size_t, unsigned)>
Kernels()
{
    return {&FeedBytes<W, S, false>, &FeedBytes<W, S, true>};
}

}  // namespace

std::optional<BchEncoder> BchEncoder::Create(unsigned m, std::uint32_t primitivePoly, unsigned t)
{
    const std::vector<std::uint64_t> words = bchtable::GeneratorWords(m, primitivePoly, t);
    const int r = bchtable::Degree(words);
    // A byte step needs at least 8 parity bits.
    if (r < 8 || r > static_cast<int>(kMaxParityBits)) return std::nullopt;
    if (const bchtable::CatalogueEntry* e = bchtable::FindCompiled(m, primitivePoly, t))
        return BchEncoder(FromWords(words), e->shape.bits, e->shape.slices, e->tables, nullptr);
    return WithOwnTables(words);
}

std::optional<BchEncoder> BchEncoder::FromGenerator(const Gf2Poly& generator)
{
    const int r = generator.Degree();
    if (r < 8 || r > static_cast<int>(kMaxParityBits)) return std::nullopt;
    std::vector<std::uint64_t> words(static_cast<std::size_t>(r) / 64 + 1, 0);
    for (int i = 0; i <= r; ++i)
        if (generator.Coefficient(static_cast<unsigned>(i)))
            words[static_cast<std::size_t>(i) / 64] |= std::uint64_t{1} << (i % 64);
    return WithOwnTables(words);
}

BchEncoder BchEncoder::WithOwnTables(const std::vector<std::uint64_t>& words)
{
    const bchtable::Shape shape = bchtable::ShapeFor(static_cast<unsigned>(bchtable::Degree(words)));
    auto owned = std::make_shared<std::vector<std::uint64_t>>(shape.Entries());
    bchtable::FillTables(words, shape, owned->data());
    const std::uint64_t* tables = owned->data();
    return BchEncoder(FromWords(words), shape.bits, shape.slices, tables, std::move(owned));
}

BchEncoder::BchEncoder(Gf2Poly generator, unsigned bits, unsigned slices, const std::uint64_t* tables,
                       std::shared_ptr<const std::vector<std::uint64_t>> owned)
    : m_generator(std::move(generator)),
      m_bits(bits),
      m_words((bits + 63) / 64),
      m_slices(slices),
      m_table(tables),
      m_owned(std::move(owned))
{
    // Register sizes of the catalogue's shapes get a kernel with the words
    // unrolled; any other size runs the same steps over a word loop.
    auto k = Kernels<0, 1>();
    if (m_words == 1 && m_slices == 4) k = Kernels<1, 4>();
    else if (m_words == 1 && m_slices == 2) k = Kernels<1, 2>();
    else if (m_words == 1) k = Kernels<1, 1>();
    else if (m_words == 2 && m_slices == 4) k = Kernels<2, 4>();
    else if (m_words == 3 && m_slices == 2) k = Kernels<3, 2>();
    else if (m_words == 4 && m_slices == 2) k = Kernels<4, 2>();
    else if (m_slices == 2) k = Kernels<0, 2>();
    else if (m_slices == 4) k = Kernels<0, 4>();
    m_feedMsb = k.first;
    m_feedLsb = k.second;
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
    const std::uint64_t* entry = m_enc->m_table + static_cast<std::size_t>(v) * words;
    for (unsigned w = 0; w + 1 < words; ++w) m_reg[w] = ((m_reg[w] << 8) | (m_reg[w + 1] >> 56)) ^ entry[w];
    m_reg[words - 1] = (m_reg[words - 1] << 8) ^ entry[words - 1];
}

void BchEncoder::Remainder::PushLsbFirst(std::uint8_t byte)
{
    PushMsbFirst(ReverseBits8(byte));
}

void BchEncoder::Remainder::PushMsbFirst(std::span<const std::uint8_t> bytes)
{
    m_enc->m_feedMsb(m_reg.data(), m_enc->m_table, bytes.data(), bytes.size(), m_enc->m_words);
}

void BchEncoder::Remainder::PushLsbFirst(std::span<const std::uint8_t> bytes)
{
    m_enc->m_feedLsb(m_reg.data(), m_enc->m_table, bytes.data(), bytes.size(), m_enc->m_words);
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
    return ReverseTable()[b];
}

}  // namespace codes
