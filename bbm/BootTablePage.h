// The boot-table page a boot loader reads to find its code on a device with
// bad blocks, and the placement rule of the blocks that carry it. Schemes
// that patch the page per socket share these offsets.
//
// The page is read as sectors of 512 data bytes then a spare (16 bytes in
// the 528-byte sectors drawn here; the i.MX51 layout has 26):
//
//   page byte  0        512        528             1040        1056
//              | data 0 | spare 0  | data 1        | spare 1   | ...
//
// Table fields are placed by their offset D in the data bytes alone: D
// below 512 lies at page byte D, D from 512 up at D plus the first sector's
// spare. All fields are 32-bit little-endian:
//
//   data offset  0..51        header (the first four bytes identify the table)
//                52           first-block field
//                68           bad-block count
//                96 + 48i     record i (i = 0..15), 48 bytes:
//                               +4 use word (kRecordUnused: not used)
//                               +8 block field
#pragma once
#include <cstdint>

#include "SkipRule.h"

namespace boottable {

inline constexpr std::uint32_t kFirstBlockOffset = 52;
inline constexpr std::uint32_t kBadCountOffset = 68;
inline constexpr std::uint32_t kRecordsOffset = 96;
inline constexpr std::uint32_t kRecordBytes = 48;
inline constexpr std::uint32_t kRecords = 16;
inline constexpr std::uint32_t kRecordUseWord = 4;
inline constexpr std::uint32_t kRecordBlockField = 8;
inline constexpr std::uint32_t kRecordUnused = 255;
// The header's first four bytes, B1 B1 0D 40.
inline constexpr std::uint32_t kSignature = 0x400DB1B1;

// Sector shape of the page: data bytes, and the spare that follows them.
inline constexpr std::uint32_t kSectorDataBytes = 512;
// The first sector's spare in the 512 + 16 and 512 + 26 interleaves.
inline constexpr std::uint32_t kSpare16 = 16;
inline constexpr std::uint32_t kSpare26 = 26;

// Data offset of record i's field at byte `field` of the record.
constexpr std::uint32_t RecordOffset(std::uint32_t i, std::uint32_t field)
{
    return kRecordsOffset + kRecordBytes * i + field;
}

// Page byte of the field at data offset d, the first sector's spare being
// `firstSpare` bytes.
constexpr std::uint32_t PageByte(std::uint32_t d, std::uint32_t firstSpare)
{
    return d < kSectorDataBytes ? d : d + firstSpare;
}

// The d-th good block counted from the top of a device of devBlocks blocks
// (d = 1: the highest good block), by a lane's bad-block list in ascending
// order: walked from its last entry down while the entry is at or above the
// target.
inline std::uint32_t GoodBlockFromTop(const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint32_t devBlocks,
                                      std::uint32_t d)
{
    std::uint32_t target = devBlocks - d;
    if (!list) listed = 0;
    for (std::uint32_t i = listed; i-- > 0 && list[i].bad_blk >= target;) --target;
    return target;
}

}  // namespace boottable
