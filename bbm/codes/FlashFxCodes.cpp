#include "FlashFxCodes.h"

#include <span>

#include "Hamming.h"

namespace codes {

namespace {
// Address bits of the line/column parity: 0-2 the bit in the byte, 3 and
// up the byte index.
constexpr unsigned kLine = 3;
}  // namespace

std::uint32_t DclEccGenerate(const unsigned char* data, unsigned int length)
{
    const LineColumnParity p = ComputeLineColumnParity(std::span<const std::uint8_t>(data, length), HammingMap::Bytes);
    return PackParityPairs(p, {0, 1, 2, kLine + 0, kLine + 1, kLine + 2, kLine + 3, kLine + 4, kLine + 5, kLine + 6,
                               kLine + 7, kLine + 8, kLine + 9, kLine + 10, kLine + 11, kLine + 12},
                           true);
}

std::uint32_t NANDCalcSwEcc(const unsigned char* data, unsigned long length)
{
    const LineColumnParity p = ComputeLineColumnParity(std::span<const std::uint8_t>(data, length), HammingMap::Bytes);
    std::uint32_t e = 0;
    for (unsigned c = 0; c < 3; ++c) {
        e |= static_cast<std::uint32_t>(p.P1(c)) << c;
        e |= static_cast<std::uint32_t>(p.P0(c)) << (12 + c);
    }
    for (unsigned k = 0; k < 9; ++k) {
        e |= static_cast<std::uint32_t>(p.P1(kLine + k)) << (3 + k);
        e |= static_cast<std::uint32_t>(p.P0(kLine + k)) << (15 + k);
    }
    return e;
}

}  // namespace codes
