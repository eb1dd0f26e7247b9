/*
 * Takes one line/column parity pass over the sector for each code; the two codes differ in how the
 * resulting parity pairs are ordered and packed.
 */
#include "PcbCodes.h"

#include <span>

#include "Hamming.h"

namespace codes {

namespace {
constexpr std::size_t kSector = 512;

void Put24(std::uint32_t v, std::uint8_t* out)
{
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
}
}  // namespace

void EccGen3WithParity(const std::uint8_t* sector512, std::uint8_t code[4])
{
    const LineColumnParity p = ComputeLineColumnParity(std::span<const std::uint8_t>(sector512, kSector),
                                                       HammingMap::Bytes);
    PutEcc3Pairs(p, true, code);
    code[3] = p.total ? 0xA0 : 0xF0;
}

void WordHamming24(const std::uint8_t* sector512, unsigned wordBytes, std::uint8_t code[3])
{
    const LineColumnParity p = ComputeLineColumnParity(std::span<const std::uint8_t>(sector512, kSector),
                                                       HammingMap::Bytes);
    // List entry j names the address bit whose pair lands in code bits 2j and 2j + 1, so with
    // wordBytes 2 address bit 6 fills bits 0 and 1. Any other wordBytes takes the order that
    // starts at 5.
    const std::uint32_t v = wordBytes == 2 ? PackParityPairs(p, {6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5}, true)
                                           : PackParityPairs(p, {5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4}, true);
    Put24(v, code);
}

}  // namespace codes
