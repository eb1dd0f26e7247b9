// The i.MX NFC flash bad-block table page: two bits per physical block
// (CellTable.h) in the data of the page's 528-byte NFC sectors, the copy's
// pattern and version in the first sector's spare bytes, a sector code
// after them.
//
//   bytes    0 ..  511   cells of blocks    0 .. 2047  (sector 0 data)
//          512 ..  515   "Bbt0" (main) or "1tbB" (mirror)
//          516 ..  518   01 FF FF (version, then erased)
//          519 ..  527   check bytes of bytes 0 .. 518
//          528 .. 1039   cells of blocks 2048 .. 4095  (sector 1 data)
//         1040 .. 1046   0xFF
//         1047 .. 1055   check bytes of bytes 528 .. 1046
//          the rest      0xFF
//
// Sector 1 is only written for devices of more than 2048 blocks; a device
// of more than 4096 blocks, or a page too short for the sectors its table
// needs, has no table of this kind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "CellTable.h"

namespace imxbbt {

inline constexpr std::size_t kSectorBytes = 528;
inline constexpr std::size_t kSectorData = 512;
inline constexpr std::size_t kPatternAt = 512;     // sector 0 spare byte 0
inline constexpr std::size_t kVersionAt = 516;
inline constexpr std::size_t kCheckAt = 519;       // sector 0 spare byte 7
inline constexpr std::size_t kCheckBytes = 9;
inline constexpr std::size_t kSector1 = kSectorBytes;
inline constexpr std::uint32_t kCellsPerSector = 2048;
inline constexpr std::uint32_t kMaxBlocks = 2 * kCellsPerSector;

// Sectors whose data hold cells of a device of `blocks` blocks.
constexpr std::size_t SectorsFor(std::uint32_t blocks) { return blocks > kCellsPerSector ? 2 : 1; }

// True when the table of `blocks` blocks fits a page of `pageBytes`.
constexpr bool TableFits(std::uint32_t blocks, std::size_t pageBytes)
{
    return blocks <= kMaxBlocks && pageBytes >= SectorsFor(blocks) * kSectorBytes;
}

// The page byte holding the cell of `block` (sector 1's cells skip sector
// 0's spare bytes).
constexpr std::size_t CellByte(std::uint32_t block)
{
    return block / 4 + (block >= kCellsPerSector ? kSectorBytes - kSectorData : 0);
}

// Fills `page` with 0xFF and writes the copy's pattern and version, 01 FF FF
// at 512 .. 518. The page must fit the table (TableFits); on one 528-byte
// sector this is the erased table sector the self-test codes.
void BuildPage(std::span<std::uint8_t> page, codes::BbtCopy copy);

// Clears the cell of `block`; false (nothing changed) for a block at or
// past `blocks` or a cell past the page.
bool MarkBad(std::span<std::uint8_t> page, std::uint32_t blocks, std::uint32_t block);

// True when the page holds a main table: "Bbt0" 01 FF at 512 .. 517.
bool HoldsMainTable(std::span<const std::uint8_t> page);

// Calls onBad(block) for every cell reading 00 of a block below `blocks`
// (cells past the page are never read).
template <class OnBad>
void ForEachBadCell(std::span<const std::uint8_t> page, std::uint32_t blocks, OnBad&& onBad)
{
    for (std::uint32_t k = 0; k < blocks; ++k) {
        const std::size_t at = CellByte(k);
        if (at >= page.size()) break;
        if (((page[at] >> (2 * (k % 4))) & 3u) == 0) onBad(k);
    }
}

// The Reed-Solomon check bytes of every sector the table uses, each over
// its sector's bytes 0 .. 518, into bytes 519 .. 527.
void PutReedSolomon(std::span<std::uint8_t> page, std::uint32_t blocks);

}  // namespace imxbbt
