// The 53-bit cyclic parity of a sector: the remainder of m(x) x^53 by
//   g(x) = 0x3CF650C4FC8BFD   (bit i = coefficient of x^i, degree 53),
// message bits most significant bit of byte 0 first (the highest power),
// no initial value, no inversion. The remainder is stored most significant
// bit first in the top 53 bits of 7 bytes; the low 3 bits of byte 6 are 0.
#pragma once
#include <cstddef>
#include <cstdint>

namespace codes {

constexpr std::uint64_t kParity53Generator = 0x3CF650C4FC8BFDull;
constexpr std::size_t kParity53Bytes = 7;

void Parity53(const std::uint8_t* data, std::size_t length, std::uint8_t parity[kParity53Bytes]);

}  // namespace codes
