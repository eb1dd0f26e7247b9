// Codes of 512-byte sectors built on the line/column parity pairs of
// Hamming.h: the 3-byte pair code plus a parity byte, and the 3-byte code
// whose pair order follows the bus word size.
#pragma once
#include <cstdint>

namespace codes {

// 4 bytes: [0..2] the EccGen3 layout complemented (line bits 0-3, 4-7,
// line bit 8 and column bits 0-2), [3] 0xF0 when the sector holds an even
// number of 1 bits, 0xA0 when odd.
void EccGen3WithParity(const std::uint8_t* sector512, std::uint8_t code[4]);

// 3 bytes: bit address A = 8 x byte index + bit number; pair j holds the
// complement of P0 at bit 2j and of P1 at bit 2j + 1, with the address
// bits taken from 5 (word size 1) or 6 (word size 2) upwards, wrapping
// through 0. code[0] = bits 0-7, code[1] = 8-15, code[2] = 16-23.
void WordHamming24(const std::uint8_t* sector512, unsigned wordBytes, std::uint8_t code[3]);

}  // namespace codes
