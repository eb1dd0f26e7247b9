// The 11-bit line parities of a 256-byte chunk: every data bit has the
// address A = 8 x byte index + bit index (bit 0 the least significant),
// 0 to 2047. Bit u of the odd value is the XOR of the bits whose address
// has bit u set, bit u of the even value that of the bits whose address
// has bit u clear; bits 11 to 15 of both are 0. Taken from the shared
// line/column pass (Hamming.h), whose address is the same.
#pragma once
#include <cstddef>
#include <cstdint>

namespace codes {

struct ChunkParity11 {
    std::uint16_t odd = 0;
    std::uint16_t even = 0;
};

inline constexpr std::size_t kChunkParityBytes = 256;

ChunkParity11 ChunkLineParity11(const std::uint8_t* chunk256);

}  // namespace codes
