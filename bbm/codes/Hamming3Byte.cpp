#include "Hamming3Byte.h"

#include <span>

#include "Hamming.h"

namespace codes {

bool ECC_Hamming_3BYTE(const unsigned char* data, unsigned char* code, unsigned char width)
{
    if (width != 1 && width != 2) return false;
    const LineColumnParity p = ComputeLineColumnParity(std::span<const std::uint8_t>(data, kHamming3ByteSector),
                                                       width == 2 ? HammingMap::Words16Be : HammingMap::Bytes);
    std::uint8_t c0 = 0, c1 = 0, c2 = 0;
    for (unsigned j = 0; j < 8; ++j) {
        c0 |= static_cast<std::uint8_t>(p.P0(j) << j);
        c1 |= static_cast<std::uint8_t>(p.P1(j) << j);
    }
    for (unsigned j = 0; j < 4; ++j) {
        c2 |= static_cast<std::uint8_t>(p.P0(8 + j) << j);
        c2 |= static_cast<std::uint8_t>(p.P1(8 + j) << (4 + j));
    }
    code[0] = c0;
    code[1] = c1;
    code[2] = c2;
    return true;
}

}  // namespace codes
