// The bad-block map page of "Mixed style Multiple Partition": 2-bit cells
// of every device block in the data bytes of 528-byte sectors, each sector
// protected by RS(520, 512) over GF(2^10).
//
//   sector s (528 bytes) of table page p:
//     0 .. 511   cells: data byte j holds blocks 2048 s + 4 M p + 4 j + k,
//                k = 0 .. 3 in bits 2k, 2k+1 (11 good, 00 bad; M = main bytes)
//     512 + 0    sector 1 only: 0x01
//     512 + 2..5 sector 0 only: "Bbt0" on the device's last block, else "1tbB"
//     512 + 6..15 check symbols r0 .. r7, 10 bits each, least significant first
//   every other byte of the page keeps the image's byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace mixedmap {

inline constexpr std::size_t kSectorBytes = 528;
inline constexpr std::size_t kSectorData = 512;
inline constexpr std::size_t kTagAt = kSectorData + 0;      // sector 1
inline constexpr std::uint8_t kTag = 0x01;
inline constexpr std::size_t kPatternAt = kSectorData + 2;  // 4 bytes, sector 0
inline constexpr std::size_t kCheckAt = kSectorData + 6;    // 10 bytes, every sector
inline constexpr std::size_t kCheckBytes = 10;
inline constexpr std::uint32_t kBlocksPerSector = 4 * kSectorData;

// The first block whose cell lies in sector s of table page p.
inline std::uint64_t FirstBlock(std::uint32_t sector, std::uint32_t page, std::uint32_t mainBytes)
{
    return static_cast<std::uint64_t>(kBlocksPerSector) * sector + 4ull * mainBytes * page;
}

// Writes table page `page` over the page's bytes (pageBytes of them):
// isBad(b) for every block below devBlocks; mainCopy picks "Bbt0".
void Write(std::uint8_t* bytes, std::size_t pageBytes, std::uint32_t mainBytes, std::uint32_t devBlocks,
           std::uint32_t page, const std::function<bool(std::uint32_t)>& isBad, bool mainCopy);

// Why a read stopped.
enum class ReadEnd { Done, Signature, Check };

// Reads table page `page`: every sector up to the device's blocks, each
// with its pattern and check bytes; markBad(b) for each bad cell of a
// sector that passed (blocks below devBlocks); sectorRead() after each.
ReadEnd Read(const std::uint8_t* bytes, std::size_t pageBytes, std::uint32_t mainBytes, std::uint32_t devBlocks,
             std::uint32_t page, const std::function<void(std::uint32_t)>& markBad,
             const std::function<void()>& sectorRead);

}  // namespace mixedmap
