#include "Crc.h"

namespace codes {

namespace {

std::uint32_t Reflect(std::uint32_t v, unsigned width)
{
    std::uint32_t r = 0;
    for (unsigned i = 0; i < width; ++i)
        if ((v >> i) & 1u) r |= 1u << (width - 1 - i);
    return r;
}

std::uint32_t Mask(unsigned width)
{
    return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
}

}  // namespace

std::optional<Crc> Crc::Create(const CrcParams& params)
{
    if (params.width < 1 || params.width > 32) return std::nullopt;
    return Crc(params);
}

Crc::Crc(const CrcParams& params) : m_params(params)
{
    const unsigned w = params.width;
    if (params.reflected) {
        const std::uint32_t poly = Reflect(params.poly & Mask(w), w);
        for (std::uint32_t v = 0; v < 256; ++v) {
            std::uint32_t r = v;
            for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ poly : r >> 1;
            m_table[v] = r;
        }
    } else {
        // The register is kept in the top `width` bits of a 32-bit word.
        const std::uint32_t poly = (params.poly & Mask(w)) << (32 - w);
        for (std::uint32_t v = 0; v < 256; ++v) {
            std::uint32_t r = v << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ poly : r << 1;
            m_table[v] = r;
        }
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
    if (m_params.reflected) {
        for (std::uint8_t b : data) r = (r >> 8) ^ m_table[(r ^ b) & 0xFFu];
    } else {
        for (std::uint8_t b : data) r = (r << 8) ^ m_table[(r >> 24) ^ b];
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
    // The table of the plain most-significant-bit-first CRC-32 is the same.
    static const Crc crc = *Crc::Create({32, 0x04C11DB7, 0, false, 0});
    std::uint32_t r = ~(static_cast<std::uint32_t>(data[0]) << 24 | static_cast<std::uint32_t>(data[1]) << 16 |
                        static_cast<std::uint32_t>(data[2]) << 8 | static_cast<std::uint32_t>(data[3]));
    for (std::size_t i = 4; i < data.size(); ++i) r = ((r << 8) | data[i]) ^ crc.TableEntry(r >> 24);
    return ~r;
}

}  // namespace codes
