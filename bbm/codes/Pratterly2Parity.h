// The 4-byte line/column parity code of a short byte string (the address
// words and table halves of the Pratterly2 management layouts). Bit b of
// byte i has address 8i + b; for each address bit the code holds P0 (XOR
// of the data bits whose address has that bit clear) and P1 (set), never
// complemented:
//
//   byte 0  always 0
//   byte 1  bits 0-5: P0, P1 of address bits 0, 1, 2 (bit in byte)
//   byte 2  bits 0-5: P0, P1 of address bits 7, 8, 9 (byte-index bits 4-6)
//   byte 3  bits 0-7: P0, P1 of address bits 3, 4, 5, 6 (byte-index bits 0-3)
//
// A byte-index bit the length never reaches (every index below L has it
// clear) gives the pair 0 0, not P0 = total parity: for L = 4 byte 2 is 0
// and bits 4-7 of byte 3 are 0.
#pragma once
#include <cstdint>
#include <span>

namespace codes {

// The code of data (at most 128 bytes, the byte-index bits the code has
// room for), byte 0 as the most significant byte of the result.
std::uint32_t Pratterly2Parity(std::span<const std::uint8_t> data);

// The same, stored big-endian at code[0 .. 3].
void Pratterly2ParityBytes(std::span<const std::uint8_t> data, std::uint8_t code[4]);

}  // namespace codes
