// Cyclic redundancy checks described by the usual five parameters (width,
// polynomial, initial value, reflected or not, final XOR), plus the one
// check whose register start does not fit that model. Eight bytes a step
// by slicing: eight tables of 256 entries, table k the byte table followed
// by k zero bytes; the catalogue's checks below have their tables built by
// the compiler into read-only data, any other check at run time.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace codes {

struct CrcParams {
    unsigned width;        // 1 ... 32 bits
    std::uint32_t poly;    // without the x^width term, not reflected
    std::uint32_t init;    // register start, not reflected
    bool reflected;        // data bits enter least significant first and the result is reflected
    std::uint32_t xorOut;  // XORed into the final value
};

// The common CRC-32 (zip, Ethernet); its check value is 0xCBF43926.
inline constexpr CrcParams kCrc32Ieee{32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF};
// CRC-16, x^16 + x^15 + x^2 + 1, most significant bit first, start 0x4F4E.
inline constexpr CrcParams kCrc16Poly8005Init4F4E{16, 0x8005, 0x4F4E, false, 0};
// 32-bit check x^32 + x^16 + x^12 + x^5 + 1, least significant bit first,
// whose shift register starts at 1 (the reflected start value 0x80000000):
// r = (r >> 1) ^ 0x84088000 while (r ^ bit) is odd.
inline constexpr CrcParams kCrc32Poly00011021Reflected{32, 0x00011021, 0x80000000, true, 0};
// CRC-16/MCRF4XX: x^16 + x^12 + x^5 + 1 reflected (0x8408), start 0xFFFF, no
// final XOR; its check value is 0x6F91.
inline constexpr CrcParams kCrc16Mcrf4xx{16, 0x1021, 0xFFFF, true, 0};
// CRC-32 of UBI headers: kCrc32Ieee without the final inversion.
inline constexpr CrcParams kCrc32Ubi{32, 0x04C11DB7, 0xFFFFFFFF, true, 0};

class Crc {
public:
    // Nothing for a width outside 1 ... 32.
    static std::optional<Crc> Create(const CrcParams& params);

    std::uint32_t Compute(std::span<const std::uint8_t> data) const { return Finish(Update(Start(), data)); }

    // Streaming: Finish(Update(Update(Start(), a), b)) == Compute(a + b).
    std::uint32_t Start() const;
    std::uint32_t Update(std::uint32_t state, std::span<const std::uint8_t> data) const;
    std::uint32_t Finish(std::uint32_t state) const;

    const CrcParams& Params() const { return m_params; }
    // The byte-step table (reflected or left-aligned as the parameters say).
    std::uint32_t TableEntry(unsigned v) const { return m_tables[v & 0xFFu]; }
    // True when the tables are the compiler's, in read-only data.
    bool TablesCompiled() const { return m_owned == nullptr; }

    static constexpr unsigned kSlices = 8;
    using Tables = std::array<std::uint32_t, kSlices * 256>;

private:
    explicit Crc(const CrcParams& params);

    CrcParams m_params;
    const std::uint32_t* m_tables;
    // Tables built at run time; shared so that copies keep them alive.
    std::shared_ptr<const Tables> m_owned;
};

// CRC-32 with the polynomial 0x04C11DB7, most significant bit first, whose
// register is preset with the complement of the first four bytes (taken
// big-endian) and which appends no zero bytes: every further byte b gives
// r = ((r << 8) | b) ^ T[r >> 24]; the result is the complement of r. It
// differs from the published CRC-32 variants. Needs at least 4 bytes.
std::optional<std::uint32_t> Crc32PresetFirstWord(std::span<const std::uint8_t> data);

}  // namespace codes
