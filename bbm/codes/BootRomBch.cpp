#include "BootRomBch.h"

#include <span>

#include "Bch.h"

namespace codes {

const BchEncoder& BootRomBchEncoder()
{
    static const BchEncoder enc = *BchEncoder::Create(15, 0x8003, 16);
    return enc;
}

}  // namespace codes

void CalBootRomEcc(const unsigned char* data, unsigned char* ecc)
{
    codes::BchEncoder::Remainder r(codes::BootRomBchEncoder());
    r.PushLsbFirst(std::span<const std::uint8_t>(data, kBootRomBchDataBytes));
    // Read x^(8j + b) into byte j bit b, then turn each byte round.
    r.ReadLsbFirst(std::span<std::uint8_t>(ecc, kBootRomBchParityBytes));
    for (unsigned j = 0; j < kBootRomBchParityBytes; ++j) ecc[j] = codes::ReverseBits8(ecc[j]);
}
