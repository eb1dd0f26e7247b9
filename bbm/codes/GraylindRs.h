// The sector code of the Graylind system block: RS over GF(2^10)
// (x^10 + x^3 + 1) with the roots alpha^0 ... alpha^5, six 10-bit check
// symbols over 520 data bytes.
//
//   message   bytes 4k+3, 4k+2, 4k+1, 4k (k = 0 ... 129), each byte one
//             symbol: byte bit 0 -> symbol bit 9 ... bit 7 -> symbol bit 2,
//             symbol bits 1, 0 = 0
//   registers r0 (x^5, the feedback end) ... r5 (x^0)
//   8 bytes   0000, r0 bits 0..9, r1 bits 0..9, ..., r5 bits 0..9 as one
//             bit string, its first bit in bit 7 of the first byte
#pragma once
#include <cstdint>

namespace codes {
class ReedSolomonEncoder;

// GF(2^10), x^10 + x^3 + 1, roots alpha^0 ... alpha^5 (first root 0).
const ReedSolomonEncoder& Rs10Roots0To5Encoder();

// The symbol of one data byte: its bits reversed into symbol bits 9 ... 2.
std::uint16_t ReversedByteSymbol(std::uint8_t b);

// remainder[i] = coefficient of x^i (r(5 - i)) packed as drawn above.
void PackChecksMsbFirst(const std::uint16_t* remainder6, std::uint8_t* out8);

}  // namespace codes

// One 528-byte sector of the system block: out[0 ... 519] = the 520 bytes
// at in with each group of four reversed, out[520 ... 527] = their check
// bytes. A sector of zeros gives eight zero check bytes.
void shm_gen_ecc520(const unsigned char* in, unsigned char* out);
