// The i.MX51 NFC BCH code of the 2 KB-page boot layout: t = 4 over GF(2^13)
// with x^13 + x^4 + x^3 + x + 1 (generator 0x14523043AB86AB, degree 52) on
// a 520-byte chunk, 8 parity bytes.
//
// The controller reads the chunk as 16-bit little-endian words, most
// significant bit first, with every bit complemented, so that erased flash
// is a codeword:
//
//   message    d1 d0 d3 d2 ... d519 d518   each byte bit 7 first, inverted;
//                                          the first bit is x^4159
//   stream     r(x^51) ... r(x^0), inverted, then 1 bits to the last byte
//   parity     s1 s0 s3 s2 s5 s4 s7 s6     the stream bytes, pair-swapped
//
// Parity byte 6 (stream byte 7) is always 0xFF and the low nibble of
// parity byte 7 (stream byte 6) always 0xF.
#pragma once
#include <cstddef>
#include <cstdint>

namespace codes {
class BchEncoder;
}

namespace imx51bch4 {

constexpr std::size_t kDataBytes = 520;
constexpr std::size_t kParityBytes = 8;
// The generator as a number, bit i = coefficient of x^i.
constexpr std::uint64_t kGenerator = 0x14523043AB86ABull;

// The shared encoder of this code.
const codes::BchEncoder& Encoder();

// The adapter of the i.MX51 codes over any encoder: `dataBytes` bytes (even)
// taken pair-swapped, bit 7 first and complemented; the remainder
// complemented, padded with 1 bits to `parityBytes` (even, at least the
// encoder's parity bytes) and stored pair-swapped. False, nothing written,
// when the sizes do not fit that shape.
bool PairSwappedParity(const codes::BchEncoder& enc, const std::uint8_t* data, std::size_t dataBytes,
                       std::uint8_t* parity, std::size_t parityBytes);

}  // namespace imx51bch4

// 8 parity bytes of the 520 bytes at data.
void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* parity);
