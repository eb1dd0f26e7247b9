#include "ReedSolomon.h"

namespace codes {

ReedSolomonEncoder::ReedSolomonEncoder(const BinaryGaloisField& field, unsigned checkSymbols, unsigned firstRoot)
    : m_field(field), m_gen{1}
{
    for (unsigned i = 0; i < checkSymbols; ++i) {
        // Multiply by (x + root), the factors in order of their roots.
        const std::uint32_t root = m_field.AlphaFromIndex(std::uint64_t{firstRoot} + i);
        std::vector<std::uint16_t> next(m_gen.size() + 1, 0);
        for (std::size_t k = 0; k < m_gen.size(); ++k) {
            next[k + 1] ^= m_gen[k];
            next[k] ^= static_cast<std::uint16_t>(m_field.Multiply(m_gen[k], root));
        }
        m_gen.swap(next);
    }
    m_genLog.resize(m_gen.size());
    for (std::size_t k = 0; k < m_gen.size(); ++k)
        m_genLog[k] = m_gen[k] == 0 ? m_field.Size() : m_field.Log(m_gen[k]);
    constexpr std::uint32_t kMaxTableField = 1u << 12;
    if (m_field.Size() <= kMaxTableField && m_gen.size() <= 33) {
        const std::size_t row = m_gen.size();
        m_products.resize(m_field.Size() * row);
        for (std::uint32_t f = 0; f < m_field.Size(); ++f)
            for (std::size_t j = 0; j < row; ++j)
                m_products[f * row + j] = static_cast<std::uint16_t>(m_field.Multiply(f, m_gen[j]));
    }
}

void ReedSolomonEncoder::Push(std::span<std::uint16_t> r, std::uint16_t symbol) const
{
    const std::size_t n = r.size();
    const std::uint32_t feedback = symbol ^ r[n - 1];
    if (feedback == 0) {
        for (std::size_t j = n - 1; j > 0; --j) r[j] = r[j - 1];
        r[0] = 0;
        return;
    }
    if (!m_products.empty()) {
        const std::uint16_t* p = m_products.data() + static_cast<std::size_t>(feedback) * m_gen.size();
        for (std::size_t j = n - 1; j > 0; --j) r[j] = r[j - 1] ^ p[j];
        r[0] = p[0];
        return;
    }
    const std::uint32_t lf = m_field.Log(feedback);
    auto term = [&](std::size_t j) -> std::uint16_t {
        const std::uint32_t lg = m_genLog[j];
        if (lg == m_field.Size()) return 0;
        const std::uint32_t e = lf + lg;
        return static_cast<std::uint16_t>(m_field.AntiLog(e));
    };
    for (std::size_t j = n - 1; j > 0; --j) r[j] = r[j - 1] ^ term(j);
    r[0] = term(0);
}

void ReedSolomonEncoder::Encode(std::span<const std::uint16_t> message, std::span<std::uint16_t> remainder) const
{
    for (auto& s : remainder) s = 0;
    if (remainder.size() != CheckSymbols() || remainder.empty()) return;
    for (std::uint16_t s : message) Push(remainder, s);
}

std::size_t UnpackSymbolsLsbFirst(std::span<const std::uint8_t> bytes, unsigned bits, bool complement,
                                  std::span<std::uint16_t> symbols)
{
    if (bits == 0 || bits > 16) return 0;
    const std::size_t totalBits = bytes.size() * 8;
    const std::size_t count = (totalBits + bits - 1) / bits;
    const std::uint8_t flip = complement ? 0xFF : 0x00;
    std::size_t s = 0;
    std::uint32_t acc = 0;
    unsigned have = 0;
    for (std::uint8_t b : bytes) {
        if (s >= symbols.size()) break;
        acc |= static_cast<std::uint32_t>(b ^ flip) << have;
        have += 8;
        while (have >= bits && s < symbols.size()) {
            symbols[s++] = static_cast<std::uint16_t>(acc & ((1u << bits) - 1));
            acc >>= bits;
            have -= bits;
        }
    }
    if (have > 0 && s < symbols.size() && s < count) symbols[s++] = static_cast<std::uint16_t>(acc);
    return s;
}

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
        if (k >= out.size()) return;
    }
    if (have > 0 && k < out.size()) out[k++] = static_cast<std::uint8_t>(acc);
    while (k < out.size()) out[k++] = 0;
}

}  // namespace codes
