// Special bad-block-mark arrays of the partition schemes (codes in
// SpecialMark.h, one per spare-area word or byte, the end code last):
//
//   entry  0      the factory mark word (byte on an 8-bit bus)
//   entry  5      a second factory mark on small pages (512 bytes, or 256
//                 words on a 16-bit bus)
//   entry [Offset] an extra mark when "Special BB Mark Valid" is set
//   entry  n - 1  kEnd
//
// From the host's allocator; the scheme that asked owns the array.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "ProgAPI.h"

namespace partitionmarks {

// The whole-word code of this bus width: the low byte (3) on 8 bits, the
// whole word (1) on 16; any other width raises 553 "device data width
// specified niether 16 nor 8!?".
unsigned short FactoryMarkCode(FlashProgAPI* api, std::uint32_t wordBytes, const char* src);

// An array of `entries` codes built from the trio "Special BB Mark Valid",
// "Bad Block Marker Offset" and "Bad Block Mark Masks" (each 0 when
// absent). An offset at or past the end code raises 553 "Unexpected
// setting for Bad Block Marker Offset"; an array too short for its fixed
// marks raises 552 "Not defined spare area.". Every error comes before the
// allocation.
// With `smallPageSecondOnly`, 8-bit small pages carry their factory mark
// in entry 5 alone.
unsigned short* BuildFromSettings(FlashProgAPI* api, std::size_t entries, std::uint32_t wordBytes,
                                  std::uint32_t pageWords, const char* src, bool smallPageSecondOnly = false);

// An array of `entries` codes, all "no mark" but `code` at each of `at`
// and the end code at `end` (< entries). A position at or past `end`
// raises 553 "Unexpected setting for <setting>" (the setting that gave
// it) before the allocation.
unsigned short* BuildAt(FlashProgAPI* api, std::size_t entries, std::size_t end, unsigned short code,
                        std::initializer_list<std::size_t> at, const char* setting, const char* src);

}  // namespace partitionmarks
