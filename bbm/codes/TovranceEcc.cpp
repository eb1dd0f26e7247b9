#include "TovranceEcc.h"

#include <span>

#include "Hamming.h"

namespace codes {

void TovranceHamming24(const std::uint8_t* sector512, std::uint8_t code[3])
{
    const LineColumnParity p = ComputeLineColumnParity(std::span<const std::uint8_t>(sector512, 512), HammingMap::Bytes);
    PutEcc3Pairs(p, true, code);
}

}  // namespace codes
