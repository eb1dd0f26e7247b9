// The i.MX51 NFC BCH spare-area code: a packer over the shared encoder
// (Bch.h). The controller reads a chunk in 16-bit units with the bits
// inverted, so the message is the data swapped in pairs, each byte most
// significant bit first and complemented; the parity goes back the same
// way: complemented, padded with 1 bits to whole pairs, swapped in pairs.
#pragma once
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
