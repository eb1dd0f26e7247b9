#include "Imx51Bch4.h"

#include <array>
#include <span>

#include "Bch.h"
#include "MtkBch.h"

namespace imx51bch4 {

// The same code as the MTK 4-bit sector code (same field, same strength):
// one encoder serves both; only the packing differs.
const codes::BchEncoder& Encoder() { return codes::MtkBch4Encoder(); }

bool PairSwappedParity(const codes::BchEncoder& enc, const std::uint8_t* data, std::size_t dataBytes,
                       std::uint8_t* parity, std::size_t parityBytes)
{
    constexpr std::size_t kMaxParity = codes::BchEncoder::kMaxParityBits / 8;
    if (!data || !parity || dataBytes % 2 || parityBytes % 2 || parityBytes < enc.ParityBytes() ||
        parityBytes > kMaxParity)
        return false;
    codes::BchEncoder::Remainder r(enc);
    for (std::size_t i = 0; i < dataBytes; i += 2) {
        r.PushMsbFirst(static_cast<std::uint8_t>(~data[i + 1]));
        r.PushMsbFirst(static_cast<std::uint8_t>(~data[i]));
    }
    // The register reads out zero bits past x^0; inverted they are the 1
    // bits the stream is padded with.
    std::array<std::uint8_t, kMaxParity> stream{};
    r.ReadMsbFirst(std::span<std::uint8_t>(stream.data(), parityBytes));
    for (std::size_t k = 0; k < parityBytes; k += 2) {
        parity[k] = static_cast<std::uint8_t>(~stream[k + 1]);
        parity[k + 1] = static_cast<std::uint8_t>(~stream[k]);
    }
    return true;
}

}  // namespace imx51bch4

void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* parity)
{
    imx51bch4::PairSwappedParity(imx51bch4::Encoder(), data, imx51bch4::kDataBytes, parity, imx51bch4::kParityBytes);
}
