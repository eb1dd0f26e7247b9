// Software sector codes of the FlashFX layouts, both line/column parity
// codes (Hamming.h) with their own bit placement.
#pragma once
#include <cstdint>

namespace codes {

// Datalight code of `length` bytes: bits 0-5 the complemented column
// pairs (bit numbers 0-2), then for line bits m = 0 ... 12 the complemented
// P0 in bit 6 + 2m and P1 in bit 7 + 2m. A 512-byte all-0x00 or all-0xFF
// sector gives 0xFFFFFFFF.
std::uint32_t DclEccGenerate(const unsigned char* data, unsigned int length);

// Controller code of `length` bytes, 24 bits, not complemented: P1 of the
// column bits 0-2 in bits 0-2, P1 of line bits 0-8 in bits 3-11, P0 of the
// column bits in bits 12-14, P0 of line bits 0-8 in bits 15-23.
std::uint32_t NANDCalcSwEcc(const unsigned char* data, unsigned long length);

}  // namespace codes
