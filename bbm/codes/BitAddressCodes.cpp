#include "BitAddressCodes.h"

#include "Hamming.h"
#include "PageBytes.h"

namespace codes {

std::uint16_t BitAddressCode16(const std::uint8_t* unit256)
{
    const LineColumnParity p = ComputeLineColumnParity({unit256, 256}, HammingMap::Bytes);
    // parity(k >> 2) = parity(byte index) ^ (bit number >= 4): the bits with
    // an even value there are the low nibble of even-parity bytes and the
    // high nibble of odd-parity bytes.
    std::uint8_t evenHalves = 0;
    for (unsigned i = 0; i < 256; ++i)
        evenHalves ^= unit256[i] & (ByteParity(static_cast<std::uint8_t>(i)) ? 0xF0 : 0x0F);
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

void ComputeECC_V1(const unsigned char* sector, unsigned char* code, int)
{
    const std::uint32_t v = *BitAddressCode32({sector, 512});
    PutBe32(code, ~(v & 0xFFFF0FFFu));
}

}  // namespace codes
