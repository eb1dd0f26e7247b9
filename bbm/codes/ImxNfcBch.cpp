#include "ImxNfcBch.h"

#include <algorithm>
#include <array>

#include "Bch.h"
#include "BchCodes.h"
#include "MtkBch.h"

namespace codes {

bool PairSwappedComplementedParity(const BchEncoder& encoder, std::span<const std::uint8_t> data,
                                   std::span<std::uint8_t> parity)
{
    std::array<std::uint8_t, BchEncoder::kMaxParityBits / 8> stream{};
    if (data.size() % 2 || parity.size() % 2 || parity.size() < encoder.ParityBytes() || parity.size() > stream.size())
        return false;
    BchEncoder::Remainder r(encoder);
    // The message gathered a piece at a time, so that the encoder takes
    // whole steps of several bytes.
    std::array<std::uint8_t, 64> piece;
    for (std::size_t at = 0; at < data.size(); at += piece.size()) {
        const std::size_t n = std::min(piece.size(), data.size() - at);
        for (std::size_t i = 0; i < n; i += 2) {
            piece[i] = static_cast<std::uint8_t>(~data[at + i + 1]);
            piece[i + 1] = static_cast<std::uint8_t>(~data[at + i]);
        }
        r.PushMsbFirst(std::span<const std::uint8_t>(piece.data(), n));
    }
    // Coefficients from the highest down, then 0 bits that the complement
    // turns into the 1-bit padding.
    r.ReadMsbFirst(std::span<std::uint8_t>(stream.data(), encoder.ParityBytes()));
    for (std::size_t k = 0; k < parity.size(); k += 2) {
        parity[k] = static_cast<std::uint8_t>(~stream[k + 1]);
        parity[k + 1] = static_cast<std::uint8_t>(~stream[k]);
    }
    return true;
}

}  // namespace codes

void ECC_Skip_MX51_14BYTE(const unsigned char* data, unsigned char* parity)
{
    codes::PairSwappedComplementedParity(codes::Bch13T8Encoder(), std::span<const std::uint8_t>(data, kMx51ChunkBytes),
                                         std::span<std::uint8_t>(parity, kMx51ParityBytes));
}

// The same code as the MTK 4-bit sector code (same field, same strength):
// one encoder serves both; only the packing differs.
const codes::BchEncoder& imx51bch4::Encoder() { return codes::MtkBch4Encoder(); }

void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* parity)
{
    codes::PairSwappedComplementedParity(imx51bch4::Encoder(),
                                         std::span<const std::uint8_t>(data, imx51bch4::kDataBytes),
                                         std::span<std::uint8_t>(parity, imx51bch4::kParityBytes));
}
