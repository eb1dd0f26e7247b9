// The 512-byte map table of the ZelFS layouts: one 32-bit entry per block
// of a reserved area, read back by the file system at boot. Multi-byte
// values little-endian:
//
//   byte   0 ..   3   signature 0E C7 B3 5D
//   byte   4 ..   7   first header word (copy number, or sequence number)
//   byte   8 ..  11   second header word (0, or the page's index)
//   byte  12 + 4e ..  entry e, e = 0 .. 119 (FF FF FF FF past the entries)
//   byte 492 .. 507   0x00
//   byte 508 .. 511   sum mod 2^32 of the 127 words at bytes 0 .. 507
//
// An entry describes one reserved block: its 24-bit state below, or the
// number of the bad block it replaces; the top byte is 0.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zelfs {

constexpr std::size_t kTableBytes = 512;
constexpr std::size_t kWord1Offset = 4;
constexpr std::size_t kWord2Offset = 8;
constexpr std::size_t kEntriesOffset = 12;
constexpr std::size_t kEntryBytes = 4;
constexpr std::size_t kEntriesPerTable = 120;
constexpr std::size_t kClearedOffset = 492;
constexpr std::size_t kSumOffset = 508;
static_assert(kEntriesOffset + kEntriesPerTable * kEntryBytes == kClearedOffset);
static_assert(kSumOffset + 4 == kTableBytes);

constexpr std::uint32_t kSignature = 0x5DB3C70E;   // stored 0E C7 B3 5D
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::uint32_t kFree = 0x00FFFFFF;
constexpr std::uint32_t kMapBlock = 0x00FFFFFC;
constexpr std::uint32_t kBad = 0x00FFFFF9;

// Writes the table into table[0 .. 511]: the header words, entries[0 ..
// count - 1] (at most kEntriesPerTable are taken), FF FF FF FF for the
// rest, the cleared bytes and the sum.
void PutMapTable(std::uint8_t* table, std::uint32_t word1, std::uint32_t word2, const std::uint32_t* entries,
                 std::size_t count);

// The sum of the 127 little-endian words at table[0 .. 507].
std::uint32_t MapTableSum(const std::uint8_t* table);

}  // namespace zelfs
