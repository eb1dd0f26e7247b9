// On-device formats of the partition-control-block (PCB) pages written by
// the reserved-area schemes. Offsets are bytes from the start of a page
// image's main area; every byte not written stays 0xFF.
//
// Header page ("ULOCKPCH" / "LOCKPCHD"):
//   0        8      10       12            20
//   | text 8 | 01 00 | block  | 00 x 8      | FF ...
//                     16-bit, low byte first
//
// Map page, up to four 512-byte parts at 0, 512, 1024, 1536:
//   0            4                 8
//   | FE FC 01 00 | bad16 | rel16  | ... up to 127 entries | FF ...
//   rel16 = replacement block - RBA start; both low byte first
//
// "XSRPARTI" page:
//   0          8         12        16
//   | text 8   | version | count   | {ID, Attribute, Start, Length} x 16 bytes ...
//   every field 32-bit, low byte first
//
// Spare layouts (at the end of the main area):
//   small page, with address:  addr24 | FE FF FF | ecc3 | 00 00 | FF ...
//   small page, no address:    FE FF FF | ecc3 | 00 00 | FF ...
//   512-word 16-bit pages:     FF x 5 | FE | FF x 15 | FE | FF ...
//   large page:                FF FF FF FF FF FE FF FF | ...
#pragma once
#include <cstddef>
#include <cstdint>

#include "SkipRule.h"

namespace pcb {

constexpr std::size_t kTextBytes = 8;
constexpr std::size_t kHeaderVersionAt = 8;
constexpr std::size_t kHeaderBlockAt = 10;
constexpr std::size_t kHeaderZeroAt = 12;
constexpr std::size_t kHeaderZeroBytes = 8;
constexpr std::uint32_t kHeaderVersion = 1;

constexpr std::size_t kMapPartBytes = 512;
constexpr std::size_t kMapEntryBytes = 4;
constexpr std::uint32_t kMapPartEntries = 127;
constexpr std::uint8_t kMapMagic[4] = {0xFE, 0xFC, 0x01, 0x00};
static_assert(sizeof kMapMagic + kMapPartEntries * kMapEntryBytes <= kMapPartBytes, "a part holds its entries");

constexpr std::size_t kPartiVersionAt = 8;
constexpr std::size_t kPartiCountAt = 12;
constexpr std::size_t kPartiEntriesAt = 16;
constexpr std::size_t kPartiEntryBytes = 16;
constexpr std::uint32_t kMaxPartitions = 31;
static_assert(kPartiEntriesAt + kMaxPartitions * kPartiEntryBytes == 512, "31 entries end the sector");

constexpr std::size_t kSectorBytes = 512;
constexpr std::size_t kChunkBytes = 16;
constexpr unsigned kSectors = 4;
constexpr std::size_t kComposedMainBytes = kSectors * kSectorBytes;

constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

struct PartitionEntry {
    std::uint32_t id, attribute, start, length;
};

// A header page: text, version 1, a block number, eight zero bytes.
void WriteHeader(std::uint8_t* page, const char* text8, std::uint32_t block);

// The map of a lane's list: the entries b with lo <= b < hi, in list order,
// among the first `look` listed, filled into `parts` parts of 127 entries.
// Answers the entries that did not fit.
std::uint32_t WriteMap(std::uint8_t* page, const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint32_t look,
                       std::uint32_t lo, std::uint32_t hi, std::uint32_t rbaStart, unsigned parts);

// The "XSRPARTI" page (or another 8-byte signature) with `count` entries
// (at most 31 are written).
void WritePartitionPage(std::uint8_t* page, std::uint32_t version, const PartitionEntry* entries,
                        std::uint32_t count, const char* text8 = "XSRPARTI");

// The 16-byte small-page spare of a page whose first 512 bytes are `main`
// (EccGen3, not complemented); without address for kNoAddress.
void WriteSmallSpare(std::uint8_t* spare, const std::uint8_t* main, std::uint32_t address);
// The spare of 512-word pages on a 16-bit bus: FE at bytes 5 and 21.
void WriteBus16Spare(std::uint8_t* spare, std::size_t spareBytes);
// The first 8 bytes of the large-page spare: FF FF FF FF FF FE FF FF.
void WriteLargeSpareMark(std::uint8_t* spare);

// Composition of a 2048-byte main area from 512-byte sectors and of the
// spare from 16-byte chunks; source and destination pages have the same
// main-area size `mainBytes`.
void CopySector(std::uint8_t* dst, unsigned sector, const std::uint8_t* src);
void CopyChunk(std::uint8_t* dst, std::size_t mainBytes, unsigned chunk, const std::uint8_t* src);

}  // namespace pcb
