#include "FennardEcc.h"

#include <array>
#include <span>

#include "Crc.h"
#include "Hamming.h"

void GenerateECCandCRC_512(const unsigned char* data, unsigned* ecc, unsigned char* crc)
{
    constexpr std::size_t kSector = 512;
    const codes::LineColumnParity p =
        codes::ComputeLineColumnParity(std::span<const std::uint8_t>(data, kSector), codes::HammingMap::Words32Be);
    unsigned v = 0;
    for (unsigned a = 0; a < 12; ++a) {
        v |= static_cast<unsigned>(p.P1(a)) << a;
        v |= static_cast<unsigned>(p.P0(a)) << (16 + a);
    }
    *ecc = v;

    std::array<std::uint8_t, kSector> reversed;
    for (std::size_t i = 0; i < kSector; ++i) reversed[i] = data[i ^ 3];
    static const std::optional<codes::Crc> kCrc = codes::Crc::Create(codes::kCrc16Mcrf4xx);
    *crc = static_cast<unsigned char>(kCrc->Compute(reversed));
}
