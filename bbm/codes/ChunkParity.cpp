#include "ChunkParity.h"

#include <span>

#include "Hamming.h"

namespace codes {

ChunkParity11 ChunkLineParity11(const std::uint8_t* chunk256)
{
    constexpr std::uint32_t kBits = 0x7FF;   // address bits 0-10
    const LineColumnParity p =
        ComputeLineColumnParity(std::span<const std::uint8_t>(chunk256, kChunkParityBytes), HammingMap::Bytes);
    ChunkParity11 r;
    r.odd = static_cast<std::uint16_t>(p.odd & kBits);
    r.even = static_cast<std::uint16_t>((p.total ? ~p.odd : p.odd) & kBits);
    return r;
}

}  // namespace codes
