#include "Crc.h"

#include "PageBytes.h"

namespace codes {

namespace {

constexpr std::uint32_t Reflect(std::uint32_t v, unsigned width)
{
    std::uint32_t r = 0;
    for (unsigned i = 0; i < width; ++i)
        if ((v >> i) & 1u) r |= 1u << (width - 1 - i);
    return r;
}

constexpr std::uint32_t Mask(unsigned width)
{
    return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
}

// Table k, entry v: the register after byte v and k zero bytes. A reflected
// register shifts right; any other is kept in the top `width` bits of the
// word and shifts left, so both move 8 bits a byte whatever the width.
constexpr Crc::Tables BuildTables(unsigned width, std::uint32_t poly, bool reflected)
{
    Crc::Tables t{};
    if (reflected) {
        const std::uint32_t p = Reflect(poly & Mask(width), width);
        for (std::uint32_t v = 0; v < 256; ++v) {
            std::uint32_t r = v;
            for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ p : r >> 1;
            t[v] = r;
        }
        for (unsigned k = 1; k < Crc::kSlices; ++k)
            for (unsigned v = 0; v < 256; ++v) {
                const std::uint32_t prev = t[256 * (k - 1) + v];
                t[256 * k + v] = (prev >> 8) ^ t[prev & 0xFFu];
            }
    } else {
        const std::uint32_t p = (poly & Mask(width)) << (32 - width);
        for (std::uint32_t v = 0; v < 256; ++v) {
            std::uint32_t r = v << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ p : r << 1;
            t[v] = r;
        }
        for (unsigned k = 1; k < Crc::kSlices; ++k)
            for (unsigned v = 0; v < 256; ++v) {
                const std::uint32_t prev = t[256 * (k - 1) + v];
                t[256 * k + v] = (prev << 8) ^ t[prev >> 24];
            }
    }
    return t;
}

struct Compiled {
    unsigned width;
    std::uint32_t poly;
    bool reflected;
    const std::uint32_t* tables;
};

template <unsigned Width, std::uint32_t Poly, bool Reflected>
struct CompiledTables {
    static constexpr Crc::Tables kTables = BuildTables(Width, Poly, Reflected);
    static constexpr Compiled Entry() { return {Width, Poly, Reflected, kTables.data()}; }
};

// The schemes' checks (the tables depend on width, polynomial and direction only).
constexpr Compiled kCompiled[] = {
    CompiledTables<32, 0x04C11DB7, true>::Entry(),   // CRC-32 (zip)
    CompiledTables<32, 0x04C11DB7, false>::Entry(),  // most significant bit first, Crc32PresetFirstWord
    CompiledTables<16, 0x8005, false>::Entry(),      // the list-page CRC-16
    CompiledTables<32, 0x00011021, true>::Entry(),   // the reflected check starting at 1
    CompiledTables<16, 0x1021, true>::Entry(),       // CRC-16/MCRF4XX
};

const std::uint32_t* FindCompiled(unsigned width, std::uint32_t poly, bool reflected)
{
    for (const Compiled& c : kCompiled)
        if (c.width == width && c.poly == (poly & Mask(width)) && c.reflected == reflected) return c.tables;
    return nullptr;
}

// The register times x^64 plus eight message bytes (no zero bytes appended),
// for the most significant bit first register of Crc32PresetFirstWord.
std::uint32_t DirectStep8(const std::uint32_t* t, std::uint32_t r, const std::uint8_t* p)
{
    return t[7 * 256 + (r >> 24)] ^ t[6 * 256 + ((r >> 16) & 0xFFu)] ^ t[5 * 256 + ((r >> 8) & 0xFFu)] ^
           t[4 * 256 + (r & 0xFFu)] ^ t[3 * 256 + p[0]] ^ t[2 * 256 + p[1]] ^ t[1 * 256 + p[2]] ^ t[p[3]] ^
           GetBe32(p + 4);
}

}  // namespace

std::optional<Crc> Crc::Create(const CrcParams& params)
{
    if (params.width < 1 || params.width > 32) return std::nullopt;
    return Crc(params);
}

Crc::Crc(const CrcParams& params)
    : m_params(params), m_tables(FindCompiled(params.width, params.poly, params.reflected))
{
    if (m_tables == nullptr) {
        m_owned = std::make_shared<const Tables>(BuildTables(params.width, params.poly, params.reflected));
        m_tables = m_owned->data();
    }
}

std::uint32_t Crc::Start() const
{
    const unsigned w = m_params.width;
    const std::uint32_t init = m_params.init & Mask(w);
    return m_params.reflected ? Reflect(init, w) : init << (32 - w);
}

std::uint32_t Crc::Update(std::uint32_t r, std::span<const std::uint8_t> data) const
{
    const std::uint32_t* t = m_tables;
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    if (m_params.reflected) {
        for (; n >= 8; n -= 8, p += 8) {
            const std::uint32_t v = r ^ GetLe32(p);
            r = t[7 * 256 + (v & 0xFFu)] ^ t[6 * 256 + ((v >> 8) & 0xFFu)] ^ t[5 * 256 + ((v >> 16) & 0xFFu)] ^
                t[4 * 256 + (v >> 24)] ^ t[3 * 256 + p[4]] ^ t[2 * 256 + p[5]] ^ t[1 * 256 + p[6]] ^ t[p[7]];
        }
        for (; n > 0; --n, ++p) r = (r >> 8) ^ t[(r ^ *p) & 0xFFu];
    } else {
        for (; n >= 8; n -= 8, p += 8) {
            const std::uint32_t v = r ^ GetBe32(p);
            r = t[7 * 256 + (v >> 24)] ^ t[6 * 256 + ((v >> 16) & 0xFFu)] ^ t[5 * 256 + ((v >> 8) & 0xFFu)] ^
                t[4 * 256 + (v & 0xFFu)] ^ t[3 * 256 + p[4]] ^ t[2 * 256 + p[5]] ^ t[1 * 256 + p[6]] ^ t[p[7]];
        }
        for (; n > 0; --n, ++p) r = (r << 8) ^ t[(r >> 24) ^ *p];
    }
    return r;
}

std::uint32_t Crc::Finish(std::uint32_t r) const
{
    const unsigned w = m_params.width;
    if (!m_params.reflected) r >>= 32 - w;
    return (r ^ m_params.xorOut) & Mask(w);
}

std::optional<std::uint32_t> Crc32PresetFirstWord(std::span<const std::uint8_t> data)
{
    if (data.size() < 4) return std::nullopt;
    // The tables of the plain most-significant-bit-first CRC-32 are the same.
    const std::uint32_t* t = FindCompiled(32, 0x04C11DB7, false);
    std::uint32_t r = ~GetBe32(data.data());
    const std::uint8_t* p = data.data() + 4;
    std::size_t n = data.size() - 4;
    for (; n >= 8; n -= 8, p += 8) r = DirectStep8(t, r, p);
    for (; n > 0; --n, ++p) r = ((r << 8) | *p) ^ t[r >> 24];
    return ~r;
}

}  // namespace codes
