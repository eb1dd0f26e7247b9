// The flash bad-block table of two bits per block. Block b lives in table
// byte b / 4 at bits 2 (b mod 4) and 2 (b mod 4) + 1, block 0 in the two
// least significant bits:
//
//   byte 0: | b3 | b2 | b1 | b0 |     11 = good, 00 = bad
//           7  6 5  4 3  2 1  0
//
// A table starts all 0xFF (every block good, bytes past the last block
// stay 0xFF) and a bad block clears its cell. The main copy is tagged
// "Bbt0", the mirror "1tbB", each followed by a version byte.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace codes {

inline constexpr std::array<std::uint8_t, 4> kBbtMainPattern{'B', 'b', 't', '0'};
inline constexpr std::array<std::uint8_t, 4> kBbtMirrorPattern{'1', 't', 'b', 'B'};
inline constexpr std::uint8_t kBbtVersion = 0x01;
inline constexpr std::size_t kBbtPatternBytes = 4;

// Masks that clear the cell of block b in its byte, indexed by b mod 4.
inline constexpr std::array<std::uint8_t, 4> kBbtCellClearMask{0xFC, 0xF3, 0xCF, 0x3F};

enum class BbtCopy { Main, Mirror };

// Bytes needed for `blocks` cells (rounded up).
constexpr std::size_t CellTableBytes(std::size_t blocks)
{
    return (blocks + 3) / 4;
}

void CellTableClear(std::span<std::uint8_t> table);  // every cell good (0xFF)

// Clears the cell of `block`; false (nothing changed) when the block lies
// past the table.
bool CellTableMarkBad(std::span<std::uint8_t> table, std::uint32_t block);

// The two bits of `block` (3 = good, 0 = bad, 1 and 2 as read); 3 for a
// block past the table, which a table never marks.
std::uint8_t CellTableCell(std::span<const std::uint8_t> table, std::uint32_t block);

// Writes the copy's pattern followed by `version` (5 bytes); false when dst
// is shorter.
bool BbtWritePattern(std::span<std::uint8_t> dst, BbtCopy copy, std::uint8_t version = kBbtVersion);

// True when `src` starts with the pattern of `copy`.
bool BbtMatchPattern(std::span<const std::uint8_t> src, BbtCopy copy);

}  // namespace codes
