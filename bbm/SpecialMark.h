// The special bad-block-mark array a scheme hands the engine: one code per
// spare-area word saying whether and how that word carries the factory
// mark, the end code closing the array.
#pragma once
#include <cstddef>

#include "ProgAPI.h"

namespace specialmark {

inline constexpr unsigned short kNoMark = 0;
inline constexpr unsigned short kWholeWord = 1;   // 2: the same, other combining mode
inline constexpr unsigned short kLowByte = 3;     // 4: the same, other combining mode
inline constexpr unsigned short kLowByteAlt = 4;
inline constexpr unsigned short kHighByte = 5;    // 6: the same, other combining mode
inline constexpr unsigned short kEnd = 15;

// An array of `entries` codes from the host, every one kNoMark; null when
// the host has no memory (the caller decides whether that ends the job).
inline unsigned short* Allocate(FlashProgAPI* api, std::size_t entries)
{
    auto* codes = static_cast<unsigned short*>(api->MemAlloc(entries * sizeof(unsigned short)));
    if (codes)
        for (std::size_t i = 0; i < entries; ++i) codes[i] = kNoMark;
    return codes;
}

}  // namespace specialmark
