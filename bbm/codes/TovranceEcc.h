// The 3-byte word-wise Hamming code of the TOVRANCE block-map page: the
// code of PcbCodes.h's WordHamming24 (bit address A = 8 x byte index + bit
// number, complemented P0/P1 pairs) with the pairs taken from address bit
// 3 upwards, wrapping through 0, whatever the bus width: EccGen3's layout
// complemented (Hamming.h's PutEcc3Pairs).
#pragma once
#include <cstdint>

namespace codes {

void TovranceHamming24(const std::uint8_t* sector512, std::uint8_t code[3]);

}  // namespace codes
