#include "Pratterly2Parity.h"

#include "Hamming.h"
#include "PageBytes.h"

namespace codes {

namespace {

// Pairs packed by PackParityPairs, with the pair of every address bit the
// length does not reach cleared.
std::uint32_t Pairs(const LineColumnParity& p, std::initializer_list<unsigned> addressBits, std::size_t length)
{
    std::uint32_t v = PackParityPairs(p, addressBits, false);
    unsigned m = 0;
    for (unsigned a : addressBits) {
        // Address bits 0-2 are the bit in the byte; a >= 3 is byte-index
        // bit a - 3, reached when some index below the length has it set.
        const bool reached = a < 3 || (std::size_t{1} << (a - 3)) < length;
        if (!reached) v &= ~(3u << (2 * m));
        ++m;
    }
    return v;
}

}  // namespace

std::uint32_t Pratterly2Parity(std::span<const std::uint8_t> data)
{
    const LineColumnParity p = ComputeLineColumnParity(data, HammingMap::Bytes);
    const std::uint32_t byte1 = Pairs(p, {0, 1, 2}, data.size());
    const std::uint32_t byte2 = Pairs(p, {7, 8, 9}, data.size());
    const std::uint32_t byte3 = Pairs(p, {3, 4, 5, 6}, data.size());
    return (byte1 << 16) | (byte2 << 8) | byte3;
}

void Pratterly2ParityBytes(std::span<const std::uint8_t> data, std::uint8_t code[4])
{
    PutBe32(code, Pratterly2Parity(data));
}

}  // namespace codes
