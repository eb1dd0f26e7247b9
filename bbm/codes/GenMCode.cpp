#include "GenMCode.h"

#include <span>

#include "Hamming.h"

void ECC_GenM(unsigned char* ecc, const unsigned char* data, unsigned char width)
{
    using namespace codes;
    // Words32Be gives byte 4w + j the line address 4w + 3 - j, so bit k of
    // it has exactly the address B above.
    const LineColumnParity p = ComputeLineColumnParity(std::span<const std::uint8_t>(data, 512), HammingMap::Words32Be);
    const std::uint32_t v = width == 8 ? PackParityPairs(p, {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2}, true)
                                       : PackParityPairs(p, {4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3}, true);
    ecc[0] = static_cast<unsigned char>(v);
    ecc[1] = static_cast<unsigned char>(v >> 8);
    ecc[2] = static_cast<unsigned char>(v >> 16);
}
