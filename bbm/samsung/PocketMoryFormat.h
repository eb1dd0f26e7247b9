// On-device formats of the PocketMory layout: the VFL context written to
// the first page of a bank's context block, and the spare area of the
// pages the scheme builds.
//
// VFL context, 2012 bytes, every field low byte first:
//   0     bank number (32)
//   4     ten 16-bit values Start_7 / a + 0 ... + 9
//   24    FF x 110
//   134   00 00
//   136   FF FF FF FF
//   140   context slot (32): 3, or (k + 3) & 3 once block k is chosen
//   144   bad-block count N (16)        146  00 x 4
//   150   N - N / 2 when a = 2, else N (16)
//   152   800 16-bit list entries: the VFS reserved area (0 good, FFFF
//         bad), then overwritten from entry 0 by the bad blocks of region
//         4 and of region 7 onwards, ascending
//   1752  bitmap, a bit per 8 blocks, MSB first, byte = block / 64;
//         cleared for a group holding a listed bad block
//   2008  status of the context-region blocks: 0 good, 1 bad
//
// Spare of a built page (2048 or 4096 main bytes):
//   0     FF 00 FF FF
//   4     the first 44 (2048) or 84 (4096) bytes of a 512-byte block M:
//           M 0-3 FF, 4 the page kind, 5-11 FF, then from M 12 (2048) or
//           M 20 (4096) one group per 512-byte sector: parity x 7, 00
//   48/88 parity x 7 of the whole M, 00, and once more (56/96)
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pocketmory {

constexpr std::size_t kContextBytes = 2012;
constexpr std::size_t kBankAt = 0;
constexpr std::size_t kSeedAt = 4;
constexpr unsigned kSeeds = 10;
constexpr std::size_t kZero16At = 134;
constexpr std::size_t kOnesAt = 136;
constexpr std::size_t kSlotAt = 140;
constexpr std::size_t kCountAt = 144;
constexpr std::size_t kZero32At = 146;
constexpr std::size_t kPlaneCountAt = 150;
constexpr std::size_t kListAt = 152;
constexpr std::uint32_t kListEntries = 800;
constexpr std::size_t kBitmapAt = 1752;
constexpr std::size_t kBitmapBytes = 256;
constexpr std::size_t kStatusAt = 2008;
constexpr unsigned kStatusBytes = 4;
static_assert(kListAt + 2 * kListEntries == kBitmapAt, "the list ends at the bitmap");
static_assert(kBitmapAt + kBitmapBytes == kStatusAt, "the bitmap ends at the status bytes");
static_assert(kStatusAt + kStatusBytes == kContextBytes, "the status bytes end the context");
constexpr std::uint32_t kInitialSlot = 3;

constexpr std::uint8_t kKindContext = 0x00;
constexpr std::uint8_t kKindMarker = 0xFF;

// Region n (1 to 7) as the settings give it, End taken as inclusive.
struct Region {
    std::uint32_t start, end, length, option;
};

// What one bank's context is built from.
struct ContextInput {
    const Region* regions;     // regions[1] ... regions[7]
    std::uint32_t bank;
    unsigned planeStep;        // a: 1 or 2
    std::uint32_t bankBlocks;  // blocks of a bank
    // True when block b of this bank (without the bank's offset) is bad.
    std::function<bool(std::uint32_t)> bad;
};

// Fills the 2012 bytes; answers how many list entries hold bad block
// numbers (regions 4 and 7), at most 800.
std::uint32_t BuildContext(std::uint8_t* cxt, const ContextInput& in);

// The list index of bad block `b` among the first `numbered` entries, or
// -1.
int FindInList(const std::uint8_t* cxt, std::uint32_t numbered, std::uint32_t b);

// The spare of a page of `mainBytes` main bytes (2048 or 4096: the layout
// above; other sizes FF 00 FF FF then FF); `spareBytes` bounds every write.
void WriteSpare(const std::uint8_t* main, std::size_t mainBytes, std::uint8_t* spare, std::size_t spareBytes,
                std::uint8_t kind);

}  // namespace pocketmory
