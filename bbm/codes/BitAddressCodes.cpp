#include "BitAddressCodes.h"

#include "Hamming.h"

#include <array>

namespace codes {

namespace {

// 0x0F for a byte index of even parity, 0xF0 for one of odd parity.
constexpr auto kHalfMask = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned p = 0;
        for (unsigned b = 0; b < 8; ++b) p ^= (i >> b) & 1u;
        t[i] = p ? 0xF0 : 0x0F;
    }
    return t;
}();

}  // namespace

std::uint16_t BitAddressCode16(const std::uint8_t* unit256)
{
    const LineColumnParity p = ComputeLineColumnParity({unit256, 256}, HammingMap::Bytes);
    // parity(k >> 2) = parity(byte index) ^ (bit number >= 4): the bits with
    // an even value there are the low nibble of even-parity bytes and the
    // high nibble of odd-parity bytes.
    std::uint8_t evenHalves = 0;
    for (unsigned i = 0; i < 256; ++i) evenHalves ^= unit256[i] & kHalfMask[i];
    std::uint32_t v = p.odd & 0x7FF;
    v |= static_cast<std::uint32_t>(p.P0(0)) << 12;
    v |= static_cast<std::uint32_t>(p.P0(1)) << 13;
    v |= static_cast<std::uint32_t>(ByteParity(evenHalves)) << 15;
    return static_cast<std::uint16_t>(v);
}

std::optional<std::uint32_t> BitAddressCode32(std::span<const std::uint8_t> data)
{
    if (data.size() > 8192) return std::nullopt;
    const LineColumnParity p = ComputeLineColumnParity(data, HammingMap::Bytes);
    const std::uint32_t high = p.odd & 0xFFFF;
    // XOR of (0xFFFF - k) = XOR of (k ^ 0xFFFF): 0xFFFF once per set bit.
    const std::uint32_t low = high ^ (p.total ? 0xFFFFu : 0u);
    return (high << 16) | low;
}

}  // namespace codes
