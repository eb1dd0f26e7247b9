// The i.MX51 NFC BCH spare-area codes: one packer over the shared encoder
// (Bch.h) for both strengths. The controller reads a chunk in 16-bit units with the bits
// inverted, so the message is the data swapped in pairs, each byte most
// significant bit first and complemented; the parity goes back the same
// way: complemented, padded with 1 bits to whole pairs, swapped in pairs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace codes {
class BchEncoder;

// parity = the chunk code of data under `encoder`. data and parity have
// even lengths and parity holds the encoder's parity bits; false (nothing
// written) otherwise.
bool PairSwappedComplementedParity(const BchEncoder& encoder, std::span<const std::uint8_t> data,
                                   std::span<std::uint8_t> parity);

}  // namespace codes

// t = 8 over GF(2^13) (x^13 + x^4 + x^3 + x + 1): 14 parity bytes of a
// 524-byte chunk, 104 parity bits then eight 1 bits, so parity byte 12 is
// always 0xFF.
inline constexpr int kMx51ChunkBytes = 524;
inline constexpr int kMx51ParityBytes = 14;
void ECC_Skip_MX51_14BYTE(const unsigned char* data, unsigned char* parity);

// t = 4 over the same field (generator 0x14523043AB86AB, degree 52): 8
// parity bytes of a 520-byte chunk of the 2 KB-page boot layout, 52 parity
// bits then 1 bits, so parity byte 6 is always 0xFF and the low nibble of
// parity byte 7 always 0xF.
namespace imx51bch4 {
constexpr std::size_t kDataBytes = 520;
constexpr std::size_t kParityBytes = 8;
// The generator as a number, bit i = coefficient of x^i.
constexpr std::uint64_t kGenerator = 0x14523043AB86ABull;
const codes::BchEncoder& Encoder();
}  // namespace imx51bch4

void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* parity);
