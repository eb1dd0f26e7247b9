// The MTK 4-bit BCH sector code: t = 4 over GF(2^13) with
// x^13 + x^4 + x^3 + x + 1 on a 528-byte sector (512 data bytes, 16 spare
// bytes), as the controller computes it.
//
//   bytes 0 ... 519    message: each byte bit 0 first, the first bit the
//                      highest coefficient (x^4159)
//   bytes 520 ... 525  parity x^51 ... x^4, each byte bit 0 first
//   byte 526 bits 0-3  parity x^3 ... x^0; bits 4-7 kept
//   byte 527           kept
#pragma once
#include <cstddef>

namespace codes {
class BchEncoder;
// The shared encoder of this code (52 parity bits).
const BchEncoder& MtkBch4Encoder();
}  // namespace codes

// Overwrites the 52 parity bits of one 528-byte sector; every other bit stays.
void make_ecc_512_4bit_v31(unsigned char* sector);

namespace mtkbch {
constexpr std::size_t kSectorBytes = 528;
constexpr std::size_t kMessageBytes = 520;
constexpr std::size_t kParityAt = 520;
constexpr std::size_t kLastParityByte = 526;   // its low nibble only
}  // namespace mtkbch
