// The table-page fields the MTK and the RJD schemes lay out alike (byte
// offsets in the page's main area; values little-endian):
//
//   boot record page   records r = 0..7 of 64 bytes, from byte 50 of each
//                      six u16 block entries
//   header page        bytes 0 ... 30: the header text (no terminator)
//   space page         4 u32 count; 12-byte entries from 8 (ten) and from
//                      144 (four); 192 ... 267 zero; 268 u32 sum of the 67
//                      words at 0 ... 267
//   list page          16-byte entries k = 0..9: 16k + 8 u32 block,
//                      16k + 12 tag; 160 the count
//   pattern page       64 and 320 u32 the region's bad blocks + 12
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PageBytes.h"

namespace mtkpage {

inline constexpr std::size_t kBootRecords = 8;
inline constexpr std::size_t kBootRecordBytes = 64;
inline constexpr std::size_t kBootEntriesAt = 50;
inline constexpr std::uint32_t kBootEntries = 6;

inline constexpr char kHeaderText[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
inline constexpr std::size_t kHeaderTextBytes = sizeof kHeaderText - 1;
static_assert(kHeaderTextBytes == 31, "the header text is 31 characters without its terminator");

inline constexpr std::size_t kSpaceCountAt = 4;
inline constexpr std::size_t kSpaceEntryBytes = 12;
inline constexpr std::size_t kSpaceEntriesAt = 8;    // entries 0 ... 9
inline constexpr std::size_t kSpaceMiddleAt = 128;   // ... 143: 0xFF (MTK) or the U-entry (RJD)
inline constexpr std::size_t kSpaceLaterAt = 144;    // entries 10 ... 13
inline constexpr std::size_t kSpaceZeroAt = 192;     // ... 267
inline constexpr std::size_t kSpaceSumAt = 268;
static_assert(kSpaceEntriesAt + 10 * kSpaceEntryBytes == kSpaceMiddleAt, "ten entries before the middle run");
static_assert(kSpaceLaterAt + 4 * kSpaceEntryBytes == kSpaceZeroAt, "four entries after it");

inline constexpr int kListEntries = 10;
inline constexpr std::size_t kListEntryBytes = 16;
inline constexpr std::size_t kListValueAt = 8;
inline constexpr std::size_t kListTagAt = 12;
inline constexpr std::size_t kListCountAt = 160;
inline constexpr unsigned char kTagEnfb[4] = {0x45, 0x4E, 0x46, 0x42};
inline constexpr unsigned char kTagResb[4] = {0x52, 0x45, 0x53, 0x42};

inline constexpr std::size_t kPatternValueAt[] = {64, 320};

// The space page's 12-byte entry k.
inline unsigned char* SpaceEntry(unsigned char* page, std::size_t k)
{
    return page + (k < 10 ? kSpaceEntriesAt + kSpaceEntryBytes * k : kSpaceLaterAt + kSpaceEntryBytes * (k - 10));
}

// Ends a space page: the zero run, then the sum of the words before it.
inline void CloseSpacePage(unsigned char* page)
{
    std::memset(page + kSpaceZeroAt, 0x00, kSpaceSumAt - kSpaceZeroAt);
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w < kSpaceSumAt / 4; ++w) sum += GetLe32(page + 4 * w);
    PutLe32(page + kSpaceSumAt, sum);
}

// The value a pattern page and its spare area carry.
constexpr std::uint32_t PatternValue(std::uint32_t badInRegion) { return badInRegion + 12; }

inline void PutPatternValues(unsigned char* page, std::uint32_t value)
{
    for (std::size_t at : kPatternValueAt) PutLe32(page + at, value);
}

}  // namespace mtkpage
