// The codes of the Icera boot layouts: the header checksum, the 2-byte
// code of a 528-byte chunk and the 52-bit chunk parity.
#pragma once
#include <cstddef>
#include <cstdint>

namespace codes {

// Header checksum over length / 4 groups of four bytes: the sum of
// g[1] << 16 | g[0] << 8 | g[2] (g[3] unused) modulo 2^32, folded to 16 bits
// by OR-ing the high half into the low one until nothing is left above
// bit 15 (an OR, not an add: the boot loader checks it so), complemented.
// The upper 16 bits of the result are therefore always ones.
std::uint32_t CalculateChecksumI4(const std::uint8_t* data, std::size_t length);

// 2-byte chunk code: bits 0 to 3 from the XOR X of all bytes
// (X0^X1^X5^X6^X7, X1^X3^X4^X7, X0^X1^X2^X4^X6, X0^X2^X3^X5), bits 4 to 13
// the XOR of the indices of the bytes with odd weight (10 bits, enough for
// the 528-byte chunks it is made for), bits 14 and 15 zero.
std::uint16_t mphalnand_ECCCalculate(const std::uint8_t* data, std::size_t length);

// The 52-bit parity register as the boot loader runs it: R = 0; for each
// data bit d (every byte from bit 0 to bit 7): f = R0 ^ d, R >>= 1, and
// R ^= kIceraParityFeedback when f is set. Bit i of R is the coefficient
// of x^(51 - i) of m(x) x^52 mod g(x), g the bit reflection of the
// feedback with x^52 added: the t = 4 BCH generator over GF(2^13) with
// x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1. parity[0] = R bits
// 0 to 31, parity[1] = bits 32 to 51.
inline constexpr std::uint64_t kIceraParityFeedback = 0x974798D860000ull;
inline constexpr unsigned kIceraParityBits = 52;

void CalculateParity(const std::uint8_t* data, std::size_t length, std::uint32_t parity[2]);

}  // namespace codes
