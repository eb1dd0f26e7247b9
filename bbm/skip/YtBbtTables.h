// The YT bad-block tables: two copies, BBT0 and BBT1, each a header page and
// a page of 2-bit block cells, built per socket in the host's work space and
// written into the two highest good blocks of the device.
//
// Work space, per lane (lane i starts at i x kYtLanePages pages):
//
//   page 0  BBT0 header    page 1  BBT0 cells
//   page 2  BBT1 header    page 3  BBT1 cells
//
// Header page, main area (numbers little-endian):
//
//   0-3   'B' 'B' 'T' 00        12-15  00 02 00 00
//   4-7   00 00 00 00           16-19  bad blocks of the lane
//   8-11  copy (0 BBT0, 1 BBT1) 20-30  00, then FF to the end
//
// Cell page: block b in byte b / 4, bits 2 (b mod 4) + 1..0; 11 good, 00 bad.
// Both pages carry in spare bytes 2m, 2m + 1 (low byte first) the 16-bit
// unit code of the 256 bytes at main byte m x main / 8, m = 0..7; every
// other spare byte is FF.
#pragma once
#include <cstdint>

#include "SkipRule.h"

namespace ytbbt {

inline constexpr std::uint32_t kLanePages = 4;
inline constexpr std::uint32_t kUnits = 8;           // codes per page
inline constexpr std::uint32_t kUnitBytes = 256;     // bytes each code covers
inline constexpr std::uint32_t kHeaderZeroBytes = 31;   // header bytes 0-30
inline constexpr std::uint32_t kCountOffset = 16;
inline constexpr std::uint32_t kCopyOffset = 8;
inline constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

struct Layout {
    std::uint32_t mainBytes;
    std::uint32_t spareBytes;

    std::uint32_t PageBytes() const { return mainBytes + spareBytes; }
    std::uint64_t LaneBytes() const { return static_cast<std::uint64_t>(PageBytes()) * kLanePages; }
    // What four lanes need of the host's work space.
    std::uint64_t WorkSpaceBytes(int lanes) const { return LaneBytes() * static_cast<std::uint64_t>(lanes); }
    // A layout the pages can be built in: eight units inside the main area
    // and their codes inside the spare area.
    bool Fits() const
    {
        return mainBytes >= kHeaderZeroBytes && mainBytes / kUnits >= kUnitBytes && spareBytes >= 2 * kUnits;
    }
};

// Page `page` (0-3) of a lane's area.
inline std::uint8_t* LanePage(std::uint8_t* lane, const Layout& l, std::uint32_t page)
{
    return lane + static_cast<std::uint64_t>(page) * l.PageBytes();
}

// The state for new devices: header pages 00 in bytes 0-30, FF elsewhere;
// cell pages all FF.
void ResetLane(std::uint8_t* lane, const Layout& l);

// Headers, cells and codes of both copies from a lane's bad-block list.
// Blocks past what the cell page can hold are not marked.
void BuildLane(std::uint8_t* lane, const Layout& l, const BB_LIST_ENTRY* list, std::uint32_t listed);

// The j-th block counted downwards from the top of the device over good
// blocks only, as the table placement asks: for j = devBlocks - 1 the
// highest good block, for devBlocks - 2 the second highest. kNoBlock when
// the device has no such block.
std::uint32_t DownwardSkip(const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint32_t j,
                           std::uint32_t devBlocks);

// One 16-bit unit code per 256 bytes of data (nBytes rounded down), stored
// low byte first at consecutive 16-bit places of `code`.
void UnitCodes(const std::uint8_t* data, std::uint8_t* code, std::uint32_t nBytes);

}  // namespace ytbbt
