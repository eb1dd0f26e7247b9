// The 3-byte Hamming code of a 512-byte sector with 12 address bits and no
// complement: code[0] bit j = P0(j), code[1] bit j = P1(j) (j = 0..7),
// code[2] = P0(8..11) in its low nibble, P1(8..11) in its high nibble.
// Width 1 addresses bit k of byte i as 8i + k; width 2 reads the sector as
// 256 words, high byte first, and addresses bit k of word m as 16m + k.
#pragma once
#include <cstdint>

namespace codes {

inline constexpr unsigned kHamming3ByteSector = 512;

// False (code untouched) for a width other than 1 or 2.
bool ECC_Hamming_3BYTE(const unsigned char* data, unsigned char* code, unsigned char width);

}  // namespace codes
