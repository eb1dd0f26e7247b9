// A 3-byte check code over six spare-area bytes: parities of the first
// four bytes (taken as one little-endian 32-bit value W) and a count of
// the zero bits of all six.
//
//   out[0] bits 0-5: NOT parity(H & m), H = W's two 16-bit halves XORed,
//          m = 0x443F, 0x13C7, 0xE1D1, 0xEE60, 0x3E8A, 0x993C; bits 6-7: 1
//   out[1] bits 0-1: NOT parity(W); bit 4: NOT parity(W >> 16);
//          bit 5: NOT parity(W & 0xFFFF); bits 2, 3, 6, 7: 1
//   out[2] the number of 0 bits in in[0 .. 5]
//
// Six 0xFF bytes give FF FF 00.
#pragma once
#include <cstdint>

namespace codes {

void ECC_SpareGen(const std::uint8_t in[6], std::uint8_t out[3]);

}  // namespace codes
