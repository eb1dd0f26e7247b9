#include "BrcmBch4.h"

#include <algorithm>
#include <array>
#include <span>

#include "Bch.h"

namespace codes {

const BchEncoder& Bch14T4Encoder()
{
    static const BchEncoder enc = *BchEncoder::Create(14, 0x5803, 4);
    return enc;
}

void BrcmBch4Sector(const std::uint8_t* sector, std::uint8_t* ecc)
{
    static constexpr std::array<std::uint8_t, kBrcmPadBytes> kPad = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                     0xFF, 0xFF, 0xFF, 0xFF};
    BchEncoder::Remainder r(Bch14T4Encoder());
    r.PushMsbFirst(std::span<const std::uint8_t>(sector, kBrcmSectorBytes));
    r.PushMsbFirst(std::span<const std::uint8_t>(kPad));
    r.ReadMsbFirst(std::span<std::uint8_t>(ecc, kBrcmCodeBytes));
}

void BrcmBch4FillSpare(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare)
{
    for (std::uint32_t s = 0; s < BrcmBch4Chunks(mainBytes); ++s) {
        const std::uint32_t at = s * kBrcmSectorBytes;
        std::array<std::uint8_t, kBrcmSectorBytes> sector;
        sector.fill(0xFF);
        std::copy_n(main + at, std::min(kBrcmSectorBytes, mainBytes - at), sector.begin());
        BrcmBch4Sector(sector.data(), spare + s * kBrcmChunkBytes + kBrcmCodeOffset);
    }
}

}  // namespace codes
