#include "GraylindRs.h"

#include <array>

#include "Bch.h"
#include "ReedSolomon.h"

namespace codes {

namespace {
constexpr unsigned kChecks = 6;
constexpr unsigned kSymbolBits = 10;
constexpr unsigned kLeadingZeroBits = 4;
}  // namespace

const ReedSolomonEncoder& Rs10Roots0To5Encoder()
{
    static const ReedSolomonEncoder enc(*BinaryGaloisField::Create(10, 0x409), kChecks, 0);
    return enc;
}

std::uint16_t ReversedByteSymbol(std::uint8_t b)
{
    return static_cast<std::uint16_t>(ReverseBits8(b) << 2);
}

void PackChecksMsbFirst(const std::uint16_t* remainder6, std::uint8_t* out8)
{
    std::uint64_t bits = 0;   // string bit n at bit 63 - n
    unsigned at = kLeadingZeroBits;
    for (unsigned k = 0; k < kChecks; ++k) {
        const std::uint16_t r = remainder6[kChecks - 1 - k];   // r0 is the x^5 coefficient
        for (unsigned b = 0; b < kSymbolBits; ++b, ++at)
            if ((r >> b) & 1u) bits |= std::uint64_t{1} << (63 - at);
    }
    for (unsigned j = 0; j < 8; ++j) out8[j] = static_cast<std::uint8_t>(bits >> (56 - 8 * j));
}

}  // namespace codes

void shm_gen_ecc520(const unsigned char* in, unsigned char* out)
{
    constexpr std::size_t kData = 520;
    codes::ReedSolomonEncoder::Register reg(codes::Rs10Roots0To5Encoder());
    for (std::size_t i = 0; i < kData; ++i) {
        const unsigned char b = in[i ^ 3];   // each group of four reversed
        out[i] = b;
        reg.Push(codes::ReversedByteSymbol(b));
    }
    std::array<std::uint16_t, 6> r{};
    reg.Read(r);
    codes::PackChecksMsbFirst(r.data(), out + kData);
}
