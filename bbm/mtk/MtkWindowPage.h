// The pages the MTK schemes build per socket start from the image page. A
// streamed window holds no image bytes, and the engine checks that the
// window's place of a per-socket page was filled: the image page is
// fetched from the host into that place.
#pragma once
#include <cstdint>

#include "ProgAPI.h"

inline void MtkFetchImagePage(FlashProgAPI* api, unsigned char* windowPage, unsigned long block, unsigned long page,
                              std::uint32_t pagesPerBlock, std::uint32_t pageBytes)
{
    const std::uint64_t at = (static_cast<std::uint64_t>(block) * pagesPerBlock + page) * pageBytes;
    api->ImageDataGet(at, &windowPage, pageBytes);
}
