#include "MtkBch.h"

#include <array>
#include <cstdint>
#include <span>

#include "Bch.h"

namespace codes {

const BchEncoder& MtkBch4Encoder()
{
    static const BchEncoder enc = *BchEncoder::Create(13, 0x201B, 4);
    return enc;
}

}  // namespace codes

void make_ecc_512_4bit_v31(unsigned char* sector)
{
    using namespace mtkbch;
    codes::BchEncoder::Remainder r(codes::MtkBch4Encoder());
    r.PushLsbFirst(std::span<const std::uint8_t>(sector, kMessageBytes));
    // Highest coefficient first, bit 7 first; the sector wants bit 0 first.
    std::array<std::uint8_t, 7> parity{};
    r.ReadMsbFirst(parity);
    for (std::size_t k = 0; k < 6; ++k) sector[kParityAt + k] = codes::ReverseBits8(parity[k]);
    const std::uint8_t low = codes::ReverseBits8(parity[6]) & 0x0F;
    sector[kLastParityByte] = static_cast<std::uint8_t>((sector[kLastParityByte] & 0xF0) | low);
}
