#include "TovranceEcc.h"

#include <span>

#include "Hamming.h"

namespace codes {

void TovranceHamming24(const std::uint8_t* sector512, std::uint8_t code[3])
{
    const LineColumnParity p = ComputeLineColumnParity(std::span<const std::uint8_t>(sector512, 512), HammingMap::Bytes);
    const std::uint32_t v = PackParityPairs(p, {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2}, true);
    code[0] = static_cast<std::uint8_t>(v);
    code[1] = static_cast<std::uint8_t>(v >> 8);
    code[2] = static_cast<std::uint8_t>(v >> 16);
}

}  // namespace codes
