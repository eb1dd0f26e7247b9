/*
 * Computes check symbols as the remainder of a polynomial division, in one of two forms picked by
 * the constructor: with m_words == 0 the remainder is a vector of symbols multiplied through logs,
 * otherwise it is a packed register advanced by table lookups. A Register carries one message:
 * pushes gather symbols until a table step is full, and Read finishes any left over on the output
 * copy. It keeps a pointer to its encoder, which must outlive it. The two bit-string functions at
 * the end need no encoder.
 */
#include "ReedSolomon.h"

#include <algorithm>

#include "RsTables.h"

namespace codes {

ReedSolomonEncoder::ReedSolomonEncoder(const BinaryGaloisField& field, unsigned checkSymbols, unsigned firstRoot)
    : m_field(field), m_gen(rstable::Generator(field.Degree(), field.Polynomial(), checkSymbols, firstRoot))
{
    m_genLog.resize(m_gen.size());
    for (std::size_t k = 0; k < m_gen.size(); ++k)
        m_genLog[k] = m_gen[k] == 0 ? m_field.Size() : m_field.Log(m_gen[k]);
    const unsigned m = m_field.Degree();
    const rstable::Shape shape = rstable::ShapeFor(m, checkSymbols);
    if (shape.words == 0) return;
    m_words = shape.words;
    m_step = shape.symbolsPerStep;
    m_slices = shape.Slices();
    // A catalogue table is borrowed and m_owned stays null, which is how TableCompiled() tells the
    // two cases apart.
    if (const auto* e = rstable::FindCompiled(m, m_field.Polynomial(), checkSymbols, firstRoot)) {
        m_table = e->table;
        return;
    }
    auto owned = std::make_shared<std::vector<std::uint64_t>>(shape.Entries());
    rstable::FillTables(m_gen, m_field.Polynomial(), shape, owned->data());
    m_table = owned->data();
    // Moving the shared pointer does not relocate the vector, so m_table stays valid, also in
    // copies of the encoder.
    m_owned = std::move(owned);
}

// One division step in log form. r is indexed by degree, so r[n - 1] is the coefficient that
// leaves the register; added to the incoming symbol it gives the multiple of g(x) to subtract,
// which in this field is XOR.
void ReedSolomonEncoder::Push(std::span<std::uint16_t> r, std::uint16_t symbol) const
{
    const std::size_t n = r.size();
    if (n == 0) return;
    const std::uint32_t feedback = symbol ^ r[n - 1];
    // Zero has no logarithm, so this case must not reach Log(); the product would be 0 anyway and
    // only the shift remains.
    if (feedback == 0) {
        for (std::size_t j = n - 1; j > 0; --j) r[j] = r[j - 1];
        r[0] = 0;
        return;
    }
    // feedback * g_j as alpha^(log feedback + log g_j): the antilog table
    // runs over two periods, so the sum needs no reduction.
    const std::uint32_t lf = m_field.Log(feedback);
    auto term = [&](std::size_t j) -> std::uint16_t {
        const std::uint32_t lg = m_genLog[j];
        if (lg == m_field.Size()) return 0;
        return static_cast<std::uint16_t>(m_field.AntiLog(lf + lg));
    };
    // Runs from the top down so that r[j - 1] still holds its old value when it is read.
    for (std::size_t j = n - 1; j > 0; --j) r[j] = r[j - 1] ^ term(j);
    r[0] = term(0);
}

void ReedSolomonEncoder::Encode(std::span<const std::uint16_t> message, std::span<std::uint16_t> remainder) const
{
    // Cleared before the size check, so a span of the wrong size comes back as zeros rather than
    // stale values.
    for (auto& s : remainder) s = 0;
    if (remainder.size() != CheckSymbols() || remainder.empty()) return;
    Register reg(*this);
    reg.Push(message);
    reg.Read(remainder);
}

ReedSolomonEncoder::Register::Register(const ReedSolomonEncoder& encoder) : m_enc(&encoder)
{
    if (m_enc->m_words == 0) m_slow.assign(m_enc->CheckSymbols(), 0);
}

namespace {

// One table step: the gathered symbols `in` (stepBits bits) against the
// register's top, shift, and the slices' images. W words (0: `words`).
template <unsigned W, unsigned Slices>
inline void StepPacked(std::uint64_t* reg, const std::uint64_t* tables, std::uint64_t in, unsigned stepBits,
                       unsigned words, unsigned slices)
{
    const unsigned nw = W != 0 ? W : words;
    const unsigned ns = Slices != 0 ? Slices : slices;
    // The feedback of the whole step, which must be read before the shift pushes those bits out.
    // With three 9-bit symbols stepBits is 27: slices 0 to 2 look up bits 0-7, 8-15 and 16-23 of
    // u, and slice 3 the remaining bits 24-26.
    const std::uint64_t u = (reg[0] >> (64 - stepBits)) ^ in;
    rstable::ShiftLeft(reg, nw, stepBits);
    for (unsigned j = 0; j < ns; ++j) {
        const std::uint64_t* e = tables + (static_cast<std::size_t>(j) * 256 + ((u >> (8 * j)) & 0xFFu)) * nw;
        for (unsigned w = 0; w < nw; ++w) reg[w] ^= e[w];
    }
}

// Whole steps over n symbols (n a multiple of the step), K symbols a step
// and the register in locals so that the words stay in machine registers.
template <unsigned W, unsigned Slices, unsigned K, typename Sym>
void FeedPacked(std::uint64_t* regp, const std::uint64_t* tables, const Sym* p, std::size_t n, unsigned m)
{
    std::uint64_t reg[W];
    for (unsigned w = 0; w < W; ++w) reg[w] = regp[w];
    const unsigned bits = m * K;
    for (std::size_t i = 0; i < n; i += K) {
        std::uint64_t in = 0;
        // The first symbol ends in the highest bits, lined up with the highest-degree coefficient
        // at the top of the register.
        for (unsigned k = 0; k < K; ++k) in = (in << m) | p[i + k];
        StepPacked<W, Slices>(reg, tables, in, bits, W, Slices);
    }
    for (unsigned w = 0; w < W; ++w) regp[w] = reg[w];
}

// n must be a multiple of step, because each round reads step symbols without checking the end.
template <typename Sym>
void Feed(std::uint64_t* reg, const std::uint64_t* tables, const Sym* p, std::size_t n, unsigned m, unsigned step,
          unsigned words, unsigned slices)
{
    // The catalogue's shapes unrolled; any other through the generic loop.
    if (words == 2 && slices == 4 && step == 3) return FeedPacked<2, 4, 3>(reg, tables, p, n, m);
    if (words == 1 && slices == 4 && step == 3) return FeedPacked<1, 4, 3>(reg, tables, p, n, m);
    const unsigned bits = m * step;
    for (std::size_t i = 0; i < n; i += step) {
        std::uint64_t in = 0;
        for (unsigned k = 0; k < step; ++k) in = (in << m) | p[i + k];
        StepPacked<0, 0>(reg, tables, in, bits, words, slices);
    }
}

}  // namespace

void ReedSolomonEncoder::Register::Step()
{
    const unsigned bits = m_enc->m_field.Degree() * m_enc->m_step;
    StepPacked<0, 0>(m_reg.data(), m_enc->m_table, m_pending, bits, m_enc->m_words, m_enc->m_slices);
    // Old bits left here would be shifted above the next step's symbols and could reach the index
    // of the top slice.
    m_pending = 0;
    m_gathered = 0;
}

void ReedSolomonEncoder::Register::Push(std::uint16_t symbol)
{
    if (m_enc->m_words == 0) {
        m_enc->Push(m_slow, symbol);
        return;
    }
    // A symbol must fit the field's degree in bits; higher bits would run into the symbol gathered
    // before it.
    m_pending = (m_pending << m_enc->m_field.Degree()) | symbol;
    if (++m_gathered == m_enc->m_step) Step();
}

// Works in three parts: complete a step already begun, hand whole steps to Feed, gather the rest.
// With step 3, one symbol gathered and n = 9, two symbols finish the open step, six go through
// Feed and one stays pending. Feed bypasses m_pending, so that must be empty first. In log form
// the last loop takes everything.
template <typename Sym>
void ReedSolomonEncoder::Register::PushMany(const Sym* p, std::size_t n)
{
    std::size_t i = 0;
    if (m_enc->m_words != 0) {
        const unsigned step = m_enc->m_step;
        for (; m_gathered != 0 && i < n; ++i) Push(p[i]);
        const std::size_t whole = (n - i) / step * step;
        Feed(m_reg.data(), m_enc->m_table, p + i, whole, m_enc->m_field.Degree(), step, m_enc->m_words,
             m_enc->m_slices);
        i += whole;
    }
    for (; i < n; ++i) Push(p[i]);
}

void ReedSolomonEncoder::Register::Push(std::span<const std::uint16_t> symbols)
{
    PushMany(symbols.data(), symbols.size());
}

void ReedSolomonEncoder::Register::PushBytes(std::span<const std::uint8_t> bytes)
{
    PushMany(bytes.data(), bytes.size());
}

// Leaves the register unchanged, so more symbols may follow a Read. A span shorter than the check
// symbols is left untouched. Pending symbols are replayed from the high bits down, which is the
// order they arrived in.
void ReedSolomonEncoder::Register::Read(std::span<std::uint16_t> remainder) const
{
    const unsigned checks = m_enc->CheckSymbols();
    if (remainder.size() < checks) return;
    if (m_enc->m_words == 0) {
        for (unsigned j = 0; j < checks; ++j) remainder[j] = m_slow[j];
        return;
    }
    const unsigned m = m_enc->m_field.Degree();
    for (unsigned j = 0; j < checks; ++j) remainder[j] = rstable::ReadSymbol(m_reg.data(), m_enc->m_words, m, checks, j);
    // Symbols still gathered for a step finish in log form.
    for (unsigned k = m_gathered; k-- > 0;)
        m_enc->Push(remainder.first(checks), static_cast<std::uint16_t>((m_pending >> (k * m)) & ((1u << m) - 1)));
}

std::size_t UnpackSymbolsLsbFirst(std::span<const std::uint8_t> bytes, unsigned bits, bool complement,
                                  std::span<std::uint16_t> symbols)
{
    if (bits == 0 || bits > 16) return 0;
    const std::size_t totalBits = bytes.size() * 8;
    // Rounded up to include a partial last symbol, then capped by the room in symbols: 519 bytes
    // are 4152 bits, which at 9 bits a symbol give 462, the last one holding 3 data bits.
    const std::size_t count = std::min((totalBits + bits - 1) / bits, symbols.size());
    const std::uint32_t flip = complement ? 0xFFFFFFu : 0u;
    const std::uint32_t mask = (1u << bits) - 1;
    // Symbol s starts at string bit bits * s: three bytes from there hold
    // all of it (bits + 7 <= 23), read without a branch while they exist.
    std::size_t s = 0;
    for (; s < count; ++s) {
        const std::size_t pos = bits * s, i = pos / 8;
        if (i + 3 > bytes.size()) break;
        const std::uint32_t v = (static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
                                 static_cast<std::uint32_t>(bytes[i + 2]) << 16) ^
                                flip;
        symbols[s] = static_cast<std::uint16_t>((v >> (pos % 8)) & mask);
    }
    // The last symbols, whose three bytes run past the string: missing bits 0.
    for (; s < count; ++s) {
        const std::size_t pos = bits * s;
        std::uint32_t v = 0;
        // The inversion applies to existing bytes only, so missing bits stay 0 even with
        // complement set.
        for (std::size_t k = 0; k < 3 && pos / 8 + k < bytes.size(); ++k)
            v |= static_cast<std::uint32_t>(bytes[pos / 8 + k] ^ (flip & 0xFFu)) << (8 * k);
        symbols[s] = static_cast<std::uint16_t>((v >> (pos % 8)) & mask);
    }
    return count;
}

// acc holds the bits not yet written, oldest lowest. At 10 bits a symbol, the first symbol yields
// one byte and leaves 2 bits, and the fourth ends exactly on byte 5.
void PackSymbolsLsbFirst(std::span<const std::uint16_t> symbols, unsigned bits, std::span<std::uint8_t> out)
{
    std::size_t k = 0;
    std::uint32_t acc = 0;
    unsigned have = 0;
    for (std::uint16_t s : symbols) {
        acc |= static_cast<std::uint32_t>(s & ((1u << bits) - 1)) << have;
        have += bits;
        while (have >= 8 && k < out.size()) {
            out[k++] = static_cast<std::uint8_t>(acc);
            acc >>= 8;
            have -= 8;
        }
        // Stops once out is full; otherwise have would go on growing past the width of acc.
        if (k >= out.size()) return;
    }
    if (have > 0 && k < out.size()) out[k++] = static_cast<std::uint8_t>(acc);
    while (k < out.size()) out[k++] = 0;
}

}  // namespace codes
